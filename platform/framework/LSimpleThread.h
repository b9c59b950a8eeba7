#pragma once
#include <LThread.h>
