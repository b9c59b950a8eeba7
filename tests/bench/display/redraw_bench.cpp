// A 640 by 480 framework window of about forty panes: a full redraw against one static
// text changing (SetText, then the window's update), each in frames per second of CPU
// time, and their ratio from the same run. Drawn headless: the same pixels, no screen.
#include <LControl.h>
#include <LPanes.h>
#include <LWindow.h>
#include <LayoutStream.h>
#include <MacMemory.h>
#include <ResourceMap.h>
#include <Resources.h>
#include <UControlRegistry.h>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

// Each of these three helpers sets the type tag together with the one member that belongs to it,
// since the tag tells a reader of the value which member to use.
layout::Value Int(SInt32 i) {
    layout::Value v;
    v.type = layout::Value::Int;
    v.i = i;
    return v;
}
layout::Value Text(std::string s) {
    layout::Value v;
    v.type = layout::Value::String;
    v.s = std::move(s);
    return v;
}
layout::Value Bool(bool b) {
    layout::Value v;
    v.type = layout::Value::Bool;
    v.b = b;
    return v;
}

// Builds one pane of the layout tree. The class name is taken as an array of five chars, four
// letters and the closing NUL, so a name of another length does not compile.
layout::Object pane(const char (&cls)[5], PaneIDT id, SInt32 left, SInt32 top, SInt32 width,
                    SInt32 height, std::map<std::string, layout::Value> fields = {},
                    std::vector<layout::Object> children = {}) {
    layout::Object o;
    o.classID = FOUR_CHAR_CODE(cls);
    for (auto& [k, v] : fields)
        o.fields[k] = v;
    // The ID and the frame are stored after the caller's fields, so they win if the caller passes
    // an entry with the same key.
    o.fields["id"] = Int(id);
    layout::Value frame;
    frame.type = layout::Value::IntArray;
    // The frame is position and size, not two corners: {14, 42, 290, 200} ends at 304 across and
    // 242 down.
    frame.a = {left, top, width, height};
    o.fields["frame"] = frame;
    o.children = std::move(children);
    return o;
}

// ID of the one text that BM_OneTextChanges rewrites. It is also the first value in windowLayout's
// run of 2001 + i, so that run must keep starting here.
constexpr PaneIDT kValue = 2001;

layout::Object windowLayout() {
    std::vector<layout::Object> page;
    page.push_back(pane("gbox", 3, 14, 42, 290, 200, {{"text", Text("Line")}}));
    page.push_back(pane("gbox", 4, 316, 42, 290, 200, {{"text", Text("Counters")}}));
    static const char* labels[] = {"State", "Standard",   "Downstream", "Upstream", "SNR",
                                   "Loss",  "CRC errors", "FEC errors", "HEC",      "Cells"};
    for (int i = 0; i < 10; ++i) {
        // Two columns of five rows, one column in each group box. For i = 7, x is 26 + 302 = 328
        // and y is 64 + 2 * 32 = 128; its value text then starts at 448.
        int x = 26 + (i / 5) * 302, y = 64 + (i % 5) * 32;
        page.push_back(pane("stxt", 1000 + i, x, y, 110, 18,
                            {{"text", Text(labels[i])}, {"bold", Bool(true)}, {"just", Int(-1)}}));
        page.push_back(pane("stxt", i == 0 ? kValue : 2001 + i, x + 120, y, 150, 18,
                            {{"text", Text(i == 0 ? "Showtime" : std::to_string(i * 1234))}}));
    }
    static const char* buttons[] = {"Retrain", "Disconnect", "Clear", "Refresh"};
    // The last button is disabled, so a full redraw covers both button states.
    for (int i = 0; i < 4; ++i)
        page.push_back(pane("push", 3001 + i, 14 + i * 120, 256, 110, 20,
                            {{"text", Text(buttons[i])}, {"enabled", Bool(i != 3)}}));
    // Two rows of two. The even ones are on, which leaves one button on in each row: i = 3 sits at
    // 164, 308 and is off.
    for (int i = 0; i < 4; ++i)
        page.push_back(pane("rdbt", 3101 + i, 14 + (i % 2) * 150, 286 + (i / 2) * 22, 140, 18,
                            {{"text", Text(i % 2 ? "PPP over ATM" : "Ethernet over ATM")},
                             {"value", Int(i % 2 == 0)}}));
    page.push_back(pane("edit", 3201, 316, 286, 140, 22, {{"text", Text("8")}}));
    page.push_back(pane("edit", 3202, 466, 286, 140, 22, {{"text", Text("35")}}));
    page.push_back(pane("sclv", 3301, 14, 336, 592, 54, {},
                        {pane("txtv", 3302, 0, 0, 577, 54,
                              {{"text", Text("Version 1.2.2\rDriver 4.1 (LAN)\rFirmware 3.0.17"
                                             "\rMore lines\rAnd more")}})}));
    std::vector<layout::Object> top;
    // The tabs control and the page view have the same frame, so a change to one frame has to be
    // made in the other too.
    top.push_back(pane("tabs", 'SMPT', 10, 8, 620, 400, {{"message", Int('SMPT')}}));
    top.push_back(pane("view", 'BOXP', 10, 8, 620, 400, {}, page));
    top.push_back(pane("capt", 5001, 24, 440, 300, 18, {{"text", Text("BrellwickOravel")}}));
    top.push_back(pane("pbut", 5002, 440, 440, 90, 20, {{"text", Text("Cancel")}}));
    top.push_back(
        pane("pbut", 5003, 540, 440, 90, 20, {{"text", Text("Next")}, {"default", Bool(true)}}));
    return pane("wind", 1, 0, 0, 640, 480, {{"title", Text("Redraw")}}, top);
}

// Owns the window that both benchmarks draw. The layout is written to bytes and added as a
// resource in memory, so the window is built through CreateWindow without a layout file on disk.
class Fixture {
public:
    Fixture() {
        // The display is chosen and the pane classes are registered before CreateWindow, which
        // needs the classes to turn the layout's class IDs into objects. The 1 overrides a
        // PP_DISPLAY already in the environment.
        setenv("PP_DISPLAY", "headless", 1);
        UControlRegistry::RegisterAMClasses();
        ref_ = resources::registerFile(resmap::ResourceFile{}, "bench layouts", nullptr);
        std::vector<UInt8> bytes = layout::writeLayout({windowLayout()});
        Handle h = NewHandle(Size(bytes.size()));
        std::memcpy(*h, bytes.data(), bytes.size());
        // The ID here has to match the one passed to CreateWindow on the next line.
        resources::addResource(h, FOUR_CHAR_CODE("PPob"), 1500, nullptr);
        window_ = LWindow::CreateWindow(1500, nullptr);
        if (!window_)
            std::abort();
        if (auto* tabs = dynamic_cast<LTabsControl*>(window_->FindPaneByID('SMPT'))) {
            for (const char* t : {"DSL Status", "System", "Configuration", "ATM", "Advanced"}) {
                // The title goes in as a Pascal string at byte 4, a length and then the letters:
                // "DSL Status" puts 10 in info[4] and its text from info[5]. The four bytes before
                // it stay zero.
                unsigned char info[260] = {};
                info[4] = UInt8(std::strlen(t));
                std::memcpy(info + 5, t, info[4]);
                // The maximum is raised first and then serves as the number of the tab to fill, so
                // each title lands on the tab just added.
                tabs->SetMaxValue(tabs->GetMaxValue() + 1);
                tabs->SetDataTag(SInt16(tabs->GetMaxValue()), FOUR_CHAR_CODE("tabi"), 260, info);
            }
            tabs->SetValue(1);
        }
        // The cast gives null both for a missing pane and for one of another class; either way
        // there is nothing to measure, so the run stops.
        value_ = dynamic_cast<LStaticText*>(window_->FindPaneByID(kValue));
        if (!value_)
            std::abort();
        window_->Show();
        // One draw here keeps the work of a first draw out of both timed loops.
        window_->Draw(nullptr);
    }
    ~Fixture() {
        // The window goes before the resource file that its layout came from is closed.
        delete window_;
        resources::closeFile(ref_);
    }
    LWindow* window() { return window_; }
    LStaticText* value() { return value_; }

private:
    SInt16 ref_ = 0;
    LWindow* window_ = nullptr;
    LStaticText* value_ = nullptr;
};

// Built on the first call and shared from then on, so both rates come from the same window. The
// benchmarks call it before their loops, which leaves the building untimed.
Fixture& fixture() {
    static Fixture f;
    return f;
}

void BM_FullRedraw(benchmark::State& state) {
    LWindow* w = fixture().window();
    for (auto _ : state)
        w->Draw(nullptr);
    // kIsRate divides the iteration count by the measured time, which gives frames per second.
    state.counters["fps"] =
        benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_FullRedraw)->Unit(benchmark::kMillisecond);

void BM_OneTextChanges(benchmark::State& state) {
    LWindow* w = fixture().window();
    LStaticText* text = fixture().value();
    // Two Pascal strings of equal length, used in turn, so the text differs from one iteration to
    // the next while the amount of text drawn stays alike.
    const unsigned char* texts[] = {reinterpret_cast<const unsigned char*>("\x08Showtime"),
                                    reinterpret_cast<const unsigned char*>("\x08Training")};
    int n = 0;
    for (auto _ : state) {
        text->SetText(texts[n++ % 2]);
        // The update is inside the loop so that the drawing is timed as well as the setting of the
        // text.
        w->UpdatePort();
    }
    state.counters["fps"] =
        benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_OneTextChanges)->Unit(benchmark::kMicrosecond);

// Prints both rates and their ratio after the usual table.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    // Keeps the CPU seconds per iteration under each benchmark's name. The two benchmarks report
    // in different units, so each time is divided by its unit's multiplier: 4 ms becomes 4 / 1000
    // = 0.004 s, and 250 us becomes 250 / 1000000 = 0.00025 s.
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs)
            secondsPerFrame_[r.benchmark_name()] =
                r.GetAdjustedCPUTime() / benchmark::GetTimeUnitMultiplier(r.time_unit);
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        // The keys must match the benchmark function names. A benchmark that was filtered out
        // reads as 0 here, and the ratio is then left out.
        double full = secondsPerFrame_["BM_FullRedraw"];
        double text = secondsPerFrame_["BM_OneTextChanges"];
        if (full <= 0 || text <= 0)
            return;
        std::printf("full redraw: %.1f frames/s of CPU time\n", 1 / full);
        std::printf("one static text changing: %.1f frames/s of CPU time\n", 1 / text);
        std::printf("a text change costs %.4f of a full redraw (target: under 0.1): %s\n",
                    text / full, text / full < 0.1 ? "met" : "MISSED");
    }

private:
    std::map<std::string, double> secondsPerFrame_;
};

} // namespace

// Written out instead of using BENCHMARK_MAIN because the reporter has to be passed to the run.
int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
}
