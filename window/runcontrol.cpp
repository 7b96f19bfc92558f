// Run control: starting, pausing and stopping a conversion, and the run of a
// file named on the command line. Not built yet: every step does nothing.
#include "window/intermagnetmainform.h"

void TIntermagnetMainForm::Start1Click() {}

void TIntermagnetMainForm::Pause1Click() {}

void TIntermagnetMainForm::Stop1Click() {}

void TIntermagnetMainForm::CommandLineRun() {}

void TIntermagnetMainForm::FormClose() {}

void TIntermagnetMainForm::StopRunOnDestroy() {}
