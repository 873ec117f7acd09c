function s = estim_study_run_name(plan, k)
%ESTIM_STUDY_RUN_NAME  'run K (seed S)': how messages name run K of a study plan.
s = sprintf('run %d (seed %d)', k, plan.run_seeds(k));
end
