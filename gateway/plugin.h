// What the gateway knows of a plug-in: its name, its array count, how to check and run a call.
#pragma once

#include <cstddef>
#include <cstdint>

// A fixed buffer for the message of a rejected call: checks allocate nothing.
struct CheckMessage {
    char text[320];
    int argument_offset = 0;  // added to the argument numbers in the text: a batch call puts T first
};

// Checks a call before any output exists. data[k] and counts[k] (elements) describe argument
// k + 1, for k < array_count; every array is a full double array. Returns false with a message.
using CallCheck = bool (*)(const double* const* data, const std::int64_t* counts, CheckMessage& message);

// Runs one step in place on the K output arrays, in argument order.
using StepDriver = void (*)(double* const* data);

struct PluginLayout;

struct PluginSpec {
    const char* name;              // "estim_a"
    int array_count;               // K: arrays the step works on
    const char* const* arg_names;  // K names, for messages
    CallCheck check;
    StepDriver step;
    const PluginLayout* layout = nullptr;  // the argument table of an estimator; null for other plug-ins
};
