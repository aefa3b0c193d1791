/*
 * Checks what the new-template dialog holds and writes a blank template for it into the data
 * folder. CheckNewTemplateFields returns the first problem together with the field it concerns.
 * CreateNewTemplateFile runs the same checks with the size required, turns any problem into
 * zq::Error, and then builds the template through CreateBlankTemplate at the library's path for a
 * fresh id.
 */
#include "NewTemplate.h"

#include "TemplateLibrary.h"
#include "base/AtomicFile.h"
#include "base/Error.h"
#include "base/Rounding.h"
#include "model/ZqTemplate.h"

#include <QFileInfo>

namespace {

// Whole millimetres in the range a sheet of paper can have; else nothing.
std::optional<int> millimetres(const QString& text)
{
    bool ok = false;
    // Only the trimmed text as a whole integer counts: " 210 " gives 210, while "12.5", "210mm"
    // and "" fail.
    const int mm = text.trimmed().toInt(&ok);
    if (!ok || mm < 1 || mm > 10000)
        return std::nullopt;
    return mm;
}

} // namespace

std::optional<TFieldProblem> CheckNewTemplateFields(const TNewTemplateFields& f, bool withSize)
{
    // A blank name is caught first, so it gets the dialog's own prompt rather than CheckNameText's
    // message.
    if (f.Name.trimmed().isEmpty())
        return TFieldProblem{QStringLiteral("请输入模板名称！"), TNewTemplateField::Name};
    try {
        CheckNameText(f.Name.trimmed());
    } catch (const zq::Error& e) {
        return TFieldProblem{e.message(), TNewTemplateField::Name};
    }
    // The size is checked only when asked for; the width is reported before the height.
    if (withSize && !millimetres(f.Width))
        return TFieldProblem{QStringLiteral("请输入模板宽度！"), TNewTemplateField::Width};
    if (withSize && !millimetres(f.Height))
        return TFieldProblem{QStringLiteral("请输入模板高度！"), TNewTemplateField::Height};
    return std::nullopt;
}

void CreateBlankTemplate(const QString& path, int widthMm, int heightMm, const QString& pictureFile)
{
    TZqTemplate tpl;
    tpl.TempWidth = zq::mmToPixels(widthMm);
    tpl.TempHeight = zq::mmToPixels(heightMm);
    tpl.BkColor = 0xFFFFFF;
    if (!pictureFile.isEmpty() && QFileInfo(pictureFile).isFile())
        tpl.SetBkJpeg(zq::readWholeFile(pictureFile));
    tpl.SaveToFile(path);
}

QString CreateNewTemplateFile(const TZqLibrary& library, const TNewTemplateFields& f)
{
    const auto problem = CheckNewTemplateFields(f, true);
    if (problem)
        throw zq::Error(problem->Message);
    try {
        const QString id = NewTemplateId();
        // Both values are present here because the check at the top of the function passed with
        // the size required.
        CreateBlankTemplate(library.TemplatePath(id), *millimetres(f.Width), *millimetres(f.Height), f.Picture);
        return id;
    } catch (const zq::Error& e) {
        // Every zq::Error from making the id, the path, the picture read or the save gets the
        // dialog's prefix.
        throw zq::Error(QStringLiteral("出现意外错误，该模板可能无法正常使用：\r\n") + e.message());
    }
}
