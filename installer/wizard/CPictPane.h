// The package's logo: InstallerFiles:logo.pct, drawn once into an off-screen world when
// the pane is built and copied into the window at every draw. With MakeBitmapTransparent
// the colour of the picture's top-left pixel lets the window show through.
#pragma once

#include <InstallerIds.h>
#include <LPane.h>
#include <QDOffscreen.h>

class LStream;

class CPictPane : public LPane {
public:
    enum { class_ID = InstallerIds::kClassLogo };

    explicit CPictPane(LStream* inStream);
    ~CPictPane() override;

protected:
    void DrawSelf() override;
    void FinishCreateSelf() override;

public:
    // True on failure, and when a picture is loaded already. `path` is relative to the
    // running bundle's Contents folder.
    virtual bool load(const char* path, bool transparent);
    virtual void unload();

    void initialize();

    bool isLoaded() const { return loaded; }
    bool isTransparent() const { return transparent; }
    const Rect& getBounds() const { return bounds; }
    const RGBColor& getBackColor() const { return backColor; }

private:
    bool loaded;
    bool transparent;
    GWorldPtr gworld;
    Rect bounds;
    RGBColor backColor;
};
