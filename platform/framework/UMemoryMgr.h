// Declares nothing of its own; here so that code including it by name, as on a Mac, builds.
#pragma once
#include <UEnvironment.h>
