#pragma once
// The questions of the preset-data windows, the selection step and the
// candidate lists, behind one interface so that tests script the answers
// (preset/ui/PresetWindows.h has the real windows). Captions are "提示".
#include <QString>
#include <QStringList>
#include <optional>

namespace zq {

class TPresetQuestions {
public:
    virtual ~TPresetQuestions() = default;
    virtual void ShowInfo(const QString& text) = 0;
    virtual bool AskYesNo(const QString& text) = 0;
    // The input window prefilled with `text`; nothing when cancelled.
    virtual std::optional<QString> InputText(const QString& caption, const QString& prompt, const QString& text) = 0;
    // One of `items` (its index); nothing when cancelled.
    virtual std::optional<int> ChooseItem(const QString& caption, const QString& prompt, const QStringList& items) = 0;
    // The open dialog for a picture (JPEG files); nothing when cancelled.
    virtual std::optional<QString> PickPictureFile() = 0;
};

} // namespace zq
