// Driving a program from outside: a Unix socket in $PP_AUTOMATION_DIR named after the
// process, one JSON request per line, one JSON answer per line. Requests are served
// by the event loop between events and by modal alerts while they show.
#pragma once

#include <MacTypes.h>

#include <functional>
#include <string>
#include <vector>

namespace PP::Automation {

// Starts listening when PP_AUTOMATION_DIR is set; later calls do nothing.
void Start();
// The descriptors that the event wait must watch for reading: the listening socket and
// the connections that may send requests now.
std::vector<int> Fds();
// The connections whose answers wait for their client to read: the event wait watches
// them for room.
std::vector<int> WriteFds();
// Whether Serve has something to do without waiting: an answer held back for a caller
// that has run, or a request already read.
bool HasWork();
// Accepts connections, sends waiting answers and serves every complete request that
// has arrived, while each client keeps up with its answers.
void Serve();

// A modal alert, as the dump shows it and as requests press it.
struct Alert {
    SInt16 id = 0;
    std::string text;                                    // MacRoman
    std::vector<std::pair<SInt16, std::string>> buttons; // item number, title
    SInt16 pressed = 0;                                  // set by a request
};
// Called when an alert shows (requests waiting for it are answered) and ends.
void AlertShown(Alert* inAlert);
void AlertEnded(Alert* inAlert);

// The answer to one request line (for tests; Serve uses it too).
std::string HandleRequest(const std::string& inLine);

} // namespace PP::Automation
