// Loads every layout resource of every program and checks the panes that the
// programs' code finds by ID. A layout with an unknown class ID, a truncated stream or
// a missing pane fails here rather than when a user opens the window. What each program
// relies on comes from its ID header (linkwatch's, until it has one, from
// layouts/layouts.json).
#include <InstallerIds.h>
#include <TestAppIds.h>

#include <LControl.h>
#include <LException.h>
#include <LView.h>
#include <LWindow.h>
#include <Resources.h>
#include <UControlRegistry.h>
#include <UReanimator.h>
#include <URegistrar.h>

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <span>
#include <string>
#include <vector>

using nlohmann::json;

namespace {

// What the test needs of one program: its compiled resources and what its code relies on.
struct Program {
    std::string rsrc; // layouts/<rsrc>.rsrc
    std::vector<OwnClass> ownClasses;
    struct Pane {
        ResIDT layout;
        PaneIDT pane;
        std::string className; // "" for any class
        MessageT message;      // 0: not looked at
    };
    std::vector<Pane> foundPanes;
};

Program FromHeader(const char* inRsrc, std::span<const OwnClass> inOwn,
                   std::span<const FoundPane> inFound) {
    Program p{inRsrc, {inOwn.begin(), inOwn.end()}, {}};
    for (const FoundPane& f : inFound)
        p.foundPanes.push_back({f.layout, f.pane, f.className, f.message});
    return p;
}

// "'SMPT'" is a four-character code, anything else a decimal number.
SInt32 IdOf(const std::string& inText) {
    if (inText.size() == 6 && inText.front() == '\'' && inText.back() == '\'') {
        UInt32 code = 0;
        for (size_t i = 1; i <= 4; ++i)
            code = (code << 8) | UInt8(inText[i]);
        return SInt32(code);
    }
    return SInt32(std::stol(inText));
}

// The programs that have no ID header yet, from the hand-written manifest.
std::vector<Program> FromManifest() {
    std::ifstream in(LAYOUT_MANIFEST);
    json manifest = json::parse(in);
    std::vector<Program> out;
    for (const json& entry : manifest["programs"]) {
        Program p;
        p.rsrc = entry["rsrc"].get<std::string>();
        const json standIns = entry.value("stand-ins", json::object());
        for (auto& [own, framework] : standIns.items())
            p.ownClasses.push_back(
                {ClassIDT(IdOf(own)), ClassIDT(IdOf(framework.get<std::string>()))});
        for (auto& [layout, panes] : entry["layouts"].items())
            for (auto& [pane, className] : panes.items())
                p.foundPanes.push_back(
                    {ResIDT(std::stol(layout)), IdOf(pane), className.get<std::string>(), 0});
        out.push_back(std::move(p));
    }
    return out;
}

std::vector<Program> Programs() {
    std::vector<Program> programs = FromManifest();
    programs.push_back(
        FromHeader("installer", InstallerIds::kOwnClasses, InstallerIds::kFoundPanes));
    programs.push_back(
        FromHeader("FrameworkTestApp", TestAppIds::kOwnClasses, TestAppIds::kFoundPanes));
    return programs;
}

void RegisterStandIns(const std::vector<OwnClass>& inStandIns) {
    UControlRegistry::RegisterAMClasses();
    for (const OwnClass& own : inStandIns) {
        ClassIDT frameworkID = own.frameworkClassID;
        URegistrar::RegisterCreator(own.classID, [frameworkID](LStream* inStream) {
            return URegistrar::CreateObject(frameworkID, inStream);
        });
    }
}

std::string PaneName(PaneIDT inID) {
    std::string code;
    for (int shift = 24; shift >= 0; shift -= 8) {
        char c = char((UInt32(inID) >> shift) & 0xFF);
        if (c < ' ' || c > '~')
            return std::to_string(inID);
        code += c;
    }
    return "'" + code + "'";
}
// Builds layout inID as a window or, when it is none, as a view inside inHost.
LPane* Build(ResIDT inID, LView& inHost) {
    try {
        return LWindow::CreateWindow(inID, nullptr);
    } catch (const LException& e) {
        if (e.GetErrorCode() != err_WrongClass)
            throw;
    }
    return UReanimator::CreateView(inID, &inHost, nullptr);
}

TEST(AllLayouts, EveryLayoutBuildsAndHoldsThePanesItsCodeFinds) {
    setenv("PP_DISPLAY", "headless", 1);
    std::vector<Program> programs = Programs();
    for (const Program& program : programs) {
        std::string path = std::string(LAYOUT_DIR) + "/" + program.rsrc + ".rsrc";
        SCOPED_TRACE(program.rsrc);
        ASSERT_FALSE(program.foundPanes.empty());
        ASSERT_TRUE(std::filesystem::exists(path)) << path << " was not compiled";
        SInt16 ref = OpenResFileAtPath(path.c_str());
        ASSERT_GT(ref, 0) << path;
        RegisterStandIns(program.ownClasses);

        std::set<ResIDT> inFile;
        UseResFile(ref);
        for (SInt16 i = 1; i <= Count1Resources(FOUR_CHAR_CODE("PPob")); ++i) {
            UseResFile(ref);
            Handle h = Get1IndResource(FOUR_CHAR_CODE("PPob"), i);
            ResIDT id = 0;
            ResType type = 0;
            Str255 resName;
            GetResInfo(h, &id, &type, resName);
            inFile.insert(id);
        }
        std::multimap<ResIDT, const Program::Pane*> required;
        for (const Program::Pane& want : program.foundPanes)
            required.emplace(want.layout, &want);
        for (auto& [id, want] : required)
            EXPECT_TRUE(inFile.count(id)) << "layout " << id << " is missing";

        for (ResIDT id : inFile) {
            SCOPED_TRACE("layout " + std::to_string(id));
            LView host;
            LPane* root = nullptr;
            try {
                root = Build(id, host);
            } catch (const LException& e) {
                ADD_FAILURE() << e.what();
                continue;
            }
            ASSERT_NE(root, nullptr);
            auto [from, to] = required.equal_range(id);
            for (auto it = from; it != to; ++it) {
                const Program::Pane& want = *it->second;
                const std::string name = "pane " + PaneName(want.pane);
                LPane* pane = root->FindPaneByID(want.pane);
                EXPECT_NE(pane, nullptr) << name << " is missing";
                if (pane && !want.className.empty()) {
                    EXPECT_EQ(pane->GetClassName(), want.className) << name;
                }
                if (pane && want.message != 0) {
                    auto* control = dynamic_cast<LControl*>(pane);
                    EXPECT_TRUE(control && control->GetValueMessage() == want.message)
                        << name << " does not broadcast " << PaneName(want.message);
                }
            }
            if (dynamic_cast<LWindow*>(root))
                delete root;
        }
        resources::closeFile(ref);
    }
}

} // namespace
