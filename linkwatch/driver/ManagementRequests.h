// The eight requests through which the status window talks to the driver. Each opens
// its own connection, exchanges one management message and closes it again.
#pragma once

#include <LineRecords.h>
#include <MacTypes.h>

// Queries: 1 when the exchange succeeded, 0 when it failed (the record is then untouched).
Boolean GetSystemInfoParam1(tSYSTEM_INFO* infoRecord, UInt8 marker, UInt8 kind, UInt16 paramId);
Boolean GetDslStatusParam1(tDSL_STATUS* statusRecord, UInt8 marker, UInt8 kind, UInt16 paramId);
Boolean GetConfigParam(tDSL_CONFIG* configRecord, UInt8 marker, UInt8 kind, UInt16 paramId);
Boolean GetAdvancedStatus(tADVANCED_STATUS* advancedRecord, UInt8 marker, UInt8 kind,
                          UInt16 paramId);

// Commands: 0 only when no connection could be opened.
Boolean DslDisconnect();
Boolean DslRetrain();
Boolean ClearATmStatistics();
Boolean ClearCounters();
