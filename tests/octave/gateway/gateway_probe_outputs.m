function gateway_probe_outputs(in, nout)
%GATEWAY_PROBE_OUTPUTS Call gateway_probe with the arrays IN, requesting NOUT outputs.
out = cell(1, nout);
[out{:}] = gateway_probe(in{:});
end
