#pragma once
#include <LControl.h>
