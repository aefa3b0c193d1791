#pragma once
// New templates: the checks of the new-template dialog and the blank template
// it creates in the data folder.
#include <QString>
#include <optional>

class TZqLibrary;

// What the new-template dialog holds when OK is pressed.
struct TNewTemplateFields {
    QString Name;
    bool Cheque = false;
    QString Width, Height; // millimetres, as typed
    QString Picture;       // a JPEG file, or empty
};

enum class TNewTemplateField { Name, Width, Height };
struct TFieldProblem {
    QString Message;
    TNewTemplateField Field;
};

// The checks before anything is created: the trimmed name, and when the size
// is asked for (a new template, not its properties), whole millimetres from 1
// to 10000 for width and height.
std::optional<TFieldProblem> CheckNewTemplateFields(const TNewTemplateFields& f, bool withSize);

// A blank white template of the size in millimetres, with the JPEG picture as
// background when the file exists, saved to `path` (atomically). Throws zq::Error.
void CreateBlankTemplate(const QString& path, int widthMm, int heightMm, const QString& pictureFile);

// Creates the template file of checked fields under a fresh id in the data
// folder and returns the id. Throws zq::Error with the dialog's message
// ("出现意外错误，该模板可能无法正常使用：\r\n" and the reason).
QString CreateNewTemplateFile(const TZqLibrary& library, const TNewTemplateFields& f);
