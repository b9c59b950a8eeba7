// Loads every layout resource of every program and checks the panes that the
// programs' code finds by ID. A layout with an unknown class ID, a truncated stream or
// a missing pane fails here rather than when a user opens the window.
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

using nlohmann::json;

namespace {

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

json Manifest() {
    std::ifstream in(LAYOUT_MANIFEST);
    return json::parse(in);
}

void RegisterStandIns(const json& inStandIns) {
    UControlRegistry::RegisterAMClasses();
    for (auto& [program, framework] : inStandIns.items()) {
        ClassIDT frameworkID = ClassIDT(IdOf(framework.get<std::string>()));
        URegistrar::RegisterCreator(ClassIDT(IdOf(program)), [frameworkID](LStream* inStream) {
            return URegistrar::CreateObject(frameworkID, inStream);
        });
    }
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
    json manifest = Manifest();
    ASSERT_FALSE(manifest["programs"].empty());
    for (const json& program : manifest["programs"]) {
        std::string name = program["rsrc"].get<std::string>();
        std::string path = std::string(LAYOUT_DIR) + "/" + name + ".rsrc";
        SCOPED_TRACE(name);
        ASSERT_TRUE(std::filesystem::exists(path)) << path << " was not compiled";
        SInt16 ref = OpenResFileAtPath(path.c_str());
        ASSERT_GT(ref, 0) << path;
        RegisterStandIns(program.value("stand-ins", json::object()));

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
        const json& required = program["layouts"];
        for (auto& [idText, panes] : required.items())
            EXPECT_TRUE(inFile.count(ResIDT(std::stol(idText))))
                << "layout " << idText << " is missing";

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
            auto want = required.find(std::to_string(id));
            if (want != required.end()) {
                for (auto& [paneText, className] : want->items()) {
                    LPane* pane = root->FindPaneByID(IdOf(paneText));
                    EXPECT_NE(pane, nullptr) << "pane " << paneText << " is missing";
                    if (pane && !className.get<std::string>().empty()) {
                        EXPECT_EQ(pane->GetClassName(), className.get<std::string>())
                            << "pane " << paneText;
                    }
                }
            }
            if (dynamic_cast<LWindow*>(root))
                delete root;
        }
        resources::closeFile(ref);
    }
}

} // namespace
