function [faults, state] = estim_study_pool(plan, runs, workers, timeout, on_part, state)
%ESTIM_STUDY_POOL  Runs the runs of a study plan in worker processes of this one, each run in a time limit.
%   [FAULTS, STATE] = ESTIM_STUDY_POOL(PLAN, RUNS, WORKERS, TIMEOUT, ON_PART, STATE) forks
%   WORKERS copies of this Octave process (they share the plan and the path without copying
%   them) and hands them the runs over pipes in groups (ESTIM_STUDY_LANES: up to PLAN.lanes
%   runs, no more than a worker's share of those waiting), which each worker runs together
%   (ESTIM_STUDY_GROUP); STATE = ON_PART(STATE, PART) receives the result of each finished
%   group as it comes, in the order they finish.
%   A run's error is caught in its worker and comes back as data with its own message, after
%   the runs of its group before it, which are kept.
%   A worker that gives no result within TIMEOUT seconds per run of its group (stopped,
%   hung or far too slow) is killed; one that ends before it answers (killed, crashed) is
%   reaped; either way a new worker takes its place, and the runs of a group go again one
%   by one, so that a fault costs only the run that has it: a single run lost so is a fault,
%   and the other runs go on. FAULTS is a struct array (run, cause, identifier, message) of the runs that
%   did not finish, in run order, with cause 'timeout', 'lost' or 'error'; after an error
%   the pool stops at once and the runs not yet handed out are not in FAULTS (the study
%   raises the error). No worker outlives the call, on an error or an interrupt too.
%
%   Needs fork and pipe (Octave) and select, fsave and fload of the parallel package.
if exist('fsave', 'file') == 0
    pkg('load', 'parallel');
end
faults = struct('run', {}, 'cause', {}, 'identifier', {}, 'message', {});
pool = struct('pid', {}, 'to', {}, 'from', {}, 'group', {}, 'deadline', {});
queue = struct('runs', runs(:).', 'alone', [], 'plan', plan, 'workers', workers);
live_workers('forget');
stop_any = onCleanup(@() live_workers('kill'));  % an interrupt (Ctrl-C) leaves no worker either
try
    for w = 1:min(workers, numel(queue.runs))
        pool(w) = start_worker(plan, pool);
        [pool(w), queue] = hand_out(pool(w), queue, timeout);
    end
    while any(busy_workers(pool))
        busy = find(busy_workers(pool));
        wait = max(0, min([pool(busy).deadline]) - now_seconds());
        if isinf(wait)
            wait = -1;  % no time limit: select waits for ever
        end
        [~, ready] = select([pool(busy).from], [], [], wait);
        for w = busy(ready)
            [message, ok] = receive(pool(w));
            if ok && ~isempty(message.part.run_index)  % the runs of its group before an error too
                state = on_part(state, message.part);
            end
            if ok && isempty(message.identifier)
                [pool(w), queue] = hand_out(pool(w), queue, timeout);
                continue
            end
            if ok
                failed = pool(w).group(numel(message.part.run_index) + 1);
                faults(end + 1) = fault(failed, 'error', message.identifier, message.message); %#ok<AGROW>
                stop_workers(pool);
                return
            end
            status = stop_worker(pool(w), 2);
            [faults, queue] = lost(faults, queue, pool(w).group, 'lost', 'estim:study:lostWorker', ...
                                   sprintf('its worker ended (%s) before it answered', status));
            [pool(w), queue] = replace_worker(plan, pool, w, queue, timeout);
        end
        late = find(busy_workers(pool) & [pool.deadline] <= now_seconds());
        for w = late
            stop_worker(pool(w));
            [faults, queue] = lost(faults, queue, pool(w).group, 'timeout', 'estim:study:timeout', ...
                                   sprintf('no result within the time limit of %g s (its worker was stopped)', ...
                                           timeout));
            [pool(w), queue] = replace_worker(plan, pool, w, queue, timeout);
        end
    end
catch err
    stop_workers(pool);
    rethrow(err);
end
stop_workers(pool);
[~, order] = sort([faults.run]);
faults = faults(order);
end

function f = fault(run, cause, identifier, message)
f = struct('run', run, 'cause', cause, 'identifier', identifier, 'message', message);
end

function [faults, queue] = lost(faults, queue, group, cause, identifier, message)
% A group whose worker was lost or stopped: one run is a fault; the runs of a larger group go
% again, each alone, before any other, so that only the one that has the fault is lost.
if isscalar(group)
    faults(end + 1) = fault(group, cause, identifier, message);
else
    queue.alone = [group, queue.alone];
end
end

function yes = busy_workers(pool)
yes = ~cellfun(@isempty, {pool.group});
end

function t = now_seconds()
t = 86400 * now();
end

function worker = start_worker(plan, pool)
[to_read, to_write] = pipe();
[from_read, from_write] = pipe();
pid = fork();
if pid < 0
    error('estim:study:workers', 'estim_study: could not start a worker process (fork failed)');
end
if pid == 0
    % The worker: only its own ends of its own pipes stay open, so that a pipe reads as
    % closed as soon as the process at its other end is gone.
    fclose(to_write);
    fclose(from_read);
    for other = pool
        if other.pid > 0
            fclose(other.to);
            fclose(other.from);
        end
    end
    serve(plan, to_read, from_write);
end
live_workers('add', pid);
fclose(to_read);
fclose(from_write);
worker = struct('pid', pid, 'to', to_write, 'from', from_read, 'group', [], 'deadline', Inf);
end

function serve(plan, from_study, to_study)
% Runs what the study hands over until it says 0 or goes away, then ends the process
% without the study's own exit handlers (it is a copy of the study's process).
while true
    try
        group = fload(from_study);
    catch
        break
    end
    if ~isnumeric(group) || isempty(group) || any(group < 1)
        break
    end
    message = struct('part', [], 'identifier', '', 'message', '');
    try
        [message.part, failure] = estim_study_group(plan, group);
    catch failure  % not a run's own error: the group's first run did not finish
        message.part = estim_study_group(plan, []);
    end
    if ~isempty(failure)
        message.identifier = failure.identifier;
        if isempty(message.identifier)
            message.identifier = 'estim:study:run';
        end
        message.message = failure.message;
    end
    try
        fsave(to_study, message);
        fflush(to_study);
    catch
        break
    end
end
__exit__(0);
end

function [worker, queue] = hand_out(worker, queue, timeout)
% The next group: a run that goes again alone, else the next runs waiting, with the time
% limit of each of them.
if ~isempty(queue.alone)
    worker.group = queue.alone(1);
    queue.alone(1) = [];
else
    take = min(numel(queue.runs), estim_study_lanes(queue.plan, numel(queue.runs), queue.workers));
    worker.group = queue.runs(1:take);
    queue.runs(1:take) = [];
end
if isempty(worker.group)
    worker.deadline = Inf;
    return
end
worker.deadline = now_seconds() + timeout * numel(worker.group);
fsave(worker.to, worker.group);
fflush(worker.to);
end

function [message, ok] = receive(worker)
try
    message = fload(worker.from);
    ok = isstruct(message) && isfield(message, 'identifier');
catch
    message = [];
    ok = false;
end
end

function [worker, queue] = replace_worker(plan, pool, w, queue, timeout)
pool(w).pid = 0;  % already stopped; its pipes are closed
worker = struct('pid', 0, 'to', -1, 'from', -1, 'group', [], 'deadline', Inf);
if ~isempty(queue.runs) || ~isempty(queue.alone)
    worker = start_worker(plan, pool);
    [worker, queue] = hand_out(worker, queue, timeout);
end
end

function status = stop_worker(worker, grace)
% Kills the worker (a stopped process dies of SIGKILL too), reaps it and closes its pipes;
% says how it had ended. A worker whose pipe closed is given GRACE seconds to be gone.
status = 'killed';
if worker.pid <= 0
    return
end
if nargin < 2
    grace = 0;
end
[pid, code] = waitpid(worker.pid, WNOHANG);
for wait = 1:ceil(grace / 0.02)
    if pid == worker.pid
        break
    end
    pause(0.02);
    [pid, code] = waitpid(worker.pid, WNOHANG);
end
if pid == worker.pid
    status = exit_text(code);
else
    kill(worker.pid, 9);
    waitpid(worker.pid);
end
live_workers('remove', worker.pid);
fclose(worker.to);
fclose(worker.from);
end

function live_workers(action, pid)
% The workers of this process that are running, so that a call left by an interrupt, which
% skips the pool's own stopping, still kills and reaps them (from an onCleanup).
persistent pids
switch action
    case 'forget'
        pids = [];
    case 'add'
        pids(end + 1) = pid;
    case 'remove'
        pids(pids == pid) = [];
    case 'kill'
        for p = pids
            kill(p, 9);
            waitpid(p);
        end
        pids = [];
end
end

function stop_workers(pool)
for w = 1:numel(pool)
    if pool(w).pid > 0
        if isempty(pool(w).group)
            try
                fsave(pool(w).to, 0);  % an idle worker ends by itself
                fflush(pool(w).to);
            catch
            end
        end
        stop_worker(pool(w));
    end
end
end

function t = exit_text(code)
if WIFSIGNALED(code)
    t = sprintf('signal %d', WTERMSIG(code));
elseif WIFEXITED(code)
    t = sprintf('exit status %d', WEXITSTATUS(code));
else
    t = 'stopped';
end
end
