#pragma once
#include <LBroadcaster.h>
