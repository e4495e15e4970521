// Korvo: distributed, deterministic hydrological model (console batch program).
#include "framework/run/program_entry.h"

int main(int argc, char** argv) { return processStatus(korvoMain(argc, argv)); }
