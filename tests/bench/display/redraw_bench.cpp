// A 640 by 480 window of about forty panes: a full redraw against one static text
// changing, each in frames per second of CPU time, and their ratio from the same run.
// Drawing follows the update-region rule: every pane that meets the changed rectangle
// draws, clipped to it, and only that rectangle is presented.
#include <Display.h>
#include <QDOffscreen.h>
#include <QuickDraw.h>
#include <UAppearance.h>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

using namespace UAppearance;

namespace {

struct Pane {
    Rect frame;
    std::function<void(const Rect&)> draw;
};

const std::vector<std::string_view> kTabs = {"DSL Status", "System", "Configuration",
                                             "ATM Statistics", "Advanced"};

class Window {
public:
    Window() {
        Rect r{0, 0, 480, 640};
        NewGWorld(&world_, 32, &r, nullptr, nullptr, 0);
        backend_ = display::makeHeadlessBackend();
        screen_ = backend_->createWindow("bench", 640, 480);
        build();
    }
    ~Window() { DisposeGWorld(world_); }

    // Draws what meets `dirty` and presents just that.
    void update(const Rect& dirty) {
        CGrafPtr savedPort;
        GDHandle savedDevice;
        GetGWorld(&savedPort, &savedDevice);
        SetGWorld(world_, nullptr);
        for (const Pane& p : panes_) {
            Rect clip;
            if (!SectRect(&p.frame, &dirty, &clip))
                continue;
            ClipRect(&clip);
            p.draw(p.frame);
        }
        Rect all{0, 0, 480, 640};
        ClipRect(&all);
        SetGWorld(savedPort, savedDevice);
        PixMapHandle pm = GetGWorldPixMap(world_);
        screen_->present(reinterpret_cast<uint32_t*>((*pm)->baseAddr), 640, 480,
                         size_t((*pm)->pixelRowBytes / 4), dirty);
    }

    void setValue(const std::string& text) { value_ = text; }
    Rect valueFrame() const { return valueFrame_; }

private:
    void add(Rect frame, std::function<void(const Rect&)> draw) {
        panes_.push_back({frame, std::move(draw)});
    }
    static Rect rect(int left, int top, int width, int height) {
        return Rect{SInt16(top), SInt16(left), SInt16(top + height), SInt16(left + width)};
    }

    void build() {
        add(rect(0, 0, 640, 480), [](const Rect& r) { DrawWindowBackground(r); });
        add(rect(0, 0, 640, kMenuBarHeight), [](const Rect& r) {
            DrawMenuBar(r, {"\x14", "File", "Edit", "Window"}, 0, 0);
        });
        add(rect(10, 28, 620, 400), [](const Rect& r) { DrawTabs(r, kTabs, 1, 0, 0); });
        add(rect(24, 70, 290, 200), [](const Rect& r) { DrawGroupBox(r, "Line", 0); });
        add(rect(326, 70, 290, 200), [](const Rect& r) { DrawGroupBox(r, "Counters", 0); });
        static const char* labels[] = {"State",      "Standard",    "Downstream", "Upstream",
                                       "SNR",        "Attenuation", "CRC errors", "FEC errors",
                                       "HEC errors", "Cells"};
        for (int i = 0; i < 10; ++i) {
            int col = i / 5, row = i % 5;
            int x = 36 + col * 302, y = 92 + row * 32;
            add(rect(x, y, 110, 18), [i](const Rect& r) {
                DrawStaticText(r, labels[i], TextStyle{12, true, kJustRight}, 0);
            });
            if (i == 0) {
                valueFrame_ = rect(x + 120, y, 150, 18);
                add(valueFrame_,
                    [this](const Rect& r) { DrawStaticText(r, value_, TextStyle{}, 0); });
            } else {
                add(rect(x + 120, y, 150, 18), [i](const Rect& r) {
                    DrawStaticText(r, std::to_string(i * 1234), TextStyle{}, 0);
                });
            }
        }
        for (int i = 0; i < 4; ++i)
            add(rect(24 + i * 120, 284, 110, kPushButtonHeight), [i](const Rect& r) {
                static const char* t[] = {"Retrain", "Disconnect", "Clear", "Refresh"};
                DrawPushButton(r, t[i], i == 3 ? kStateDisabled : kStateNormal);
            });
        for (int i = 0; i < 4; ++i)
            add(rect(24 + (i % 2) * 150, 314 + (i / 2) * 22, 140, 18), [i](const Rect& r) {
                DrawRadioButton(r, i % 2 ? "PPP over ATM" : "Ethernet over ATM", i % 2 == 0, 0);
            });
        add(rect(326, 314, 140, 22),
            [](const Rect& r) { DrawEditField(r, "8", 0, 0, false, kStateNormal); });
        add(rect(476, 314, 140, 22),
            [](const Rect& r) { DrawEditField(r, "35", 0, 2, true, kStateFocused); });
        add(rect(24, 364, 577, 54), [](const Rect& r) {
            DrawTextView(r, "Version 1.2.2\rDriver 4.1 (LAN)\rFirmware 3.0.17\rMore lines", 0, {},
                         0);
        });
        add(rect(601, 364, kScrollBarWidth, 54),
            [](const Rect& r) { DrawScrollBar(r, 0, 54, 90, kPartNone, 0); });
        add(rect(24, 440, 300, 18),
            [](const Rect& r) { DrawStaticText(r, "BrellwickOravel ADSL Setup", {}, 0); });
        add(rect(440, 440, 90, kPushButtonHeight),
            [](const Rect& r) { DrawPushButton(r, "Cancel", 0); });
        add(rect(540, 440, 90, kPushButtonHeight),
            [](const Rect& r) { DrawPushButton(r, "Next", kStateDefault); });
    }

    GWorldPtr world_ = nullptr;
    std::unique_ptr<display::Backend> backend_;
    std::unique_ptr<display::Window> screen_;
    std::vector<Pane> panes_;
    std::string value_ = "Showtime";
    Rect valueFrame_{};
};

Window& window() {
    static Window w;
    return w;
}

void BM_FullRedraw(benchmark::State& state) {
    Window& w = window();
    Rect all{0, 0, 480, 640};
    for (auto _ : state)
        w.update(all);
    state.counters["fps"] =
        benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_FullRedraw)->Unit(benchmark::kMillisecond);

void BM_OneTextChanges(benchmark::State& state) {
    Window& w = window();
    int n = 0;
    for (auto _ : state) {
        w.setValue(n++ % 2 ? "Showtime" : "Training");
        w.update(w.valueFrame());
    }
    state.counters["fps"] =
        benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_OneTextChanges)->Unit(benchmark::kMicrosecond);

// Prints the ratio of the two runs' CPU time per frame after the usual table.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs)
            cpu_[r.benchmark_name()] = r.GetAdjustedCPUTime();
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        double full = cpu_["BM_FullRedraw"], text = cpu_["BM_OneTextChanges"];
        if (full <= 0 || text <= 0)
            return;
        // Both in the units their runs report: milliseconds and microseconds.
        double fullUs = full * 1000.0;
        std::printf("full redraw: %.1f frames/s of CPU time\n", 1e6 / fullUs);
        std::printf("one text changing: %.1f frames/s of CPU time\n", 1e6 / text);
        std::printf("a text change costs %.4f of a full redraw (target: under 0.1) %s\n",
                    text / fullUs, text / fullUs < 0.1 ? "ok" : "MISSED");
    }

private:
    std::map<std::string, double> cpu_;
};

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
}
