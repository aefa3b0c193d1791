#pragma once
// The create-item tool "创建元素" without widgets: pipe-shape pictures in one
// of sixteen colours, stock bitmaps, and the tool's own settings. The settings
// live in the user's configuration folder and the stock pictures in the data
// folders of the installation, because the program's folder may be read-only.
#include <QString>
#include <QStringList>
#include <array>

class TZqItem;
namespace zqv {
class TZqDesignDoc;
}

struct TCreateToolSettings {
    int Left = 0, Top = 0;
    bool PriorityEditItem = false; // "可编辑已选项"
    int PipeColor = 0;             // index into PipeColors()

    // Section "CreateItemToolForm" of the file; defaults when it is missing.
    static TCreateToolSettings Load(const QString& path);
    // Creates the folder when missing; throws zq::Error when it cannot write.
    void Save(const QString& path) const;
};

// "config.ini" in "zqbp/config" under the user's configuration folder.
QString CreateToolSettingsPath();
// "*.bmp" files of the "resource" folders: beside the program (a portable
// install), then the installed data folders; by file name, first one wins.
QStringList StockPictures();

// The eleven shape names ("topleft" ... "vertical") and their button glyphs.
const QStringList& PipeShapeNames();
const QStringList& PipeShapeGlyphs();
// The sixteen colours of the 8 x 2 grid (0x00BBGGRR).
const std::array<quint32, 16>& PipeColors();

// A shape button: with `editSelected` the shape goes to every selected pipe
// picture; otherwise (or when none is selected) a new 20 x 20 pipe picture
// at (5, 5) is created and selected alone. One undo step.
void PipeShapeClicked(zqv::TZqDesignDoc& doc, int shape, int colorIndex, bool editSelected);
// A colour click while editing: every selected pipe picture takes the colour.
void PipeColorClicked(zqv::TZqDesignDoc& doc, int colorIndex, bool editSelected);
// A stock bitmap as a picture item of its size at (5, 5); throws zq::Error
// when the file is not a readable bitmap.
TZqItem* AddStockPicture(zqv::TZqDesignDoc& doc, const QString& path);
