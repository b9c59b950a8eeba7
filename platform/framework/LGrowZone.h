#pragma once
#include <UEnvironment.h>
