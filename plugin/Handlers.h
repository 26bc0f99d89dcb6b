#pragma once
// One handler per filter selector; each works on module state.
void RunParameters();
void RunPrepare();
void RunStart();
void RunContinue();
void RunFinish();
