#pragma once
// The handlers of the filter selectors other than Start (RunStart, in
// FilterRun.h); each works on module state.
void RunParameters();
void RunPrepare();
void RunContinue();
void RunFinish();
