function [faults, state] = estim_study_cluster(conn, plan, runs, timeout, on_part, state)
%ESTIM_STUDY_CLUSTER  Runs the runs of a study plan on the servers of a cluster, each run in a time limit.
%   [FAULTS, STATE] = ESTIM_STUDY_CLUSTER(CONN, PLAN, RUNS, TIMEOUT, ON_PART, STATE) hands
%   each server of the connections CONN (pconnect of the parallel package) a group of runs
%   (ESTIM_STUDY_LANES) for each of its processors; the server runs them in worker processes
%   of its own, each run within TIMEOUT seconds (ESTIM_STUDY_RUN('pool', ...)), and answers
%   with the runs that finished and the faults of the others. STATE = ON_PART(STATE, PART)
%   receives each finished group.
%   A server that does not answer within 1.5 times the time its workers may take + 10 s (G
%   TIMEOUT for a group of G runs, twice that when G > 1, as a lost group runs again one by
%   one; stopped, hung, gone) is left: its runs are faults, and the others take the runs
%   still to run. FAULTS as for
%   ESTIM_STUDY_POOL; after a run's error no runs are handed out, and the servers still
%   running answer before the call returns, so that CONN stays usable.
faults = struct('run', {}, 'cause', {}, 'identifier', {}, 'message', {});
info = network_get_info(conn);
servers = find(~[info.local_machine]);
jobs = [info.nlocaljobs];
jobs(jobs == 0) = [info(jobs == 0).nproc];
batch = cell(1, numel(info));
deadline = Inf(1, numel(info));
limit = zeros(1, numel(info));
alive = false(1, numel(info));
alive(servers) = true;
queue = runs(:).';
stopping = false;
while true
    if ~stopping
        for s = find(alive & cellfun(@isempty, batch))
            if isempty(queue)
                break
            end
            group = estim_study_lanes(plan, numel(queue), sum(jobs(alive)));
            take = min(jobs(s) * group, numel(queue));
            batch{s} = queue(1:take);
            queue(1:take) = [];
            rfeval(@estim_study_run, 'pool', plan, batch{s}, jobs(s), timeout, 1, [], conn(s));
            limit(s) = 1.5 * timeout * group * (1 + (group > 1)) + 10;
            deadline(s) = now_seconds() + limit(s);
        end
    end
    busy = find(~cellfun(@isempty, batch));
    if isempty(busy)
        break
    end
    wait = max(0, min(deadline(busy)) - now_seconds());
    if isinf(wait)
        wait = -1;  % no time limit: select waits for ever
    end
    ready = select_sockets(conn(busy), wait);
    for s = busy(ready)
        answer = precv(conn(s));
        answer = answer{1};
        for p = 1:numel(answer.parts)
            state = on_part(state, answer.parts{p});
        end
        if ~isempty(answer.faults)  % an empty struct array comes over the network without fields
            faults = [faults, answer.faults(:).']; %#ok<AGROW>
            stopping = stopping || any(strcmp({answer.faults.cause}, 'error'));
        end
        batch{s} = [];
    end
    for s = busy(deadline(busy) <= now_seconds() & ~cellfun(@isempty, batch(busy)))
        for k = batch{s}
            faults(end + 1) = struct('run', k, 'cause', 'timeout', 'identifier', 'estim:study:timeout', ...
                                     'message', sprintf('the server %s gave no answer within %g s', ...
                                                        info(s).peername, limit(s))); %#ok<AGROW>
        end
        batch{s} = [];
        alive(s) = false;
    end
    if ~any(alive) && ~isempty(queue)
        for k = queue
            faults(end + 1) = struct('run', k, 'cause', 'lost', 'identifier', 'estim:study:lostWorker', ...
                                     'message', 'not run: no server of the cluster answers'); %#ok<AGROW>
        end
        queue = [];
    end
end
[~, order] = sort([faults.run]);
faults = faults(order);
end

function t = now_seconds()
t = 86400 * now();
end
