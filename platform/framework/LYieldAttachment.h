#pragma once
#include <LPanes.h>
