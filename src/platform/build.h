#pragma once

// What this build is and whether this processor can run it.

// The version, compiler, target and optimisation lines of 'varnock version'.
void printBuildDescription();
// One line on standard error when a person, not a GUI, started the UCI loop.
void printTerminalHint();
// False, after saying why on standard error, when the processor lacks an
// instruction-set extension this build was compiled to use.
[[nodiscard]] bool processorRunsThisBuild();
