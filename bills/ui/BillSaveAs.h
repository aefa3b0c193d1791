#pragma once
// Saved bills in the main window: "保存" appends the active bill's values to
// a bill file, "打开" loads a version back, choosing it in the records window
// "票据记录" when the file holds several.
#include "bills/SavedBills.h"

#include <QDialog>
#include <functional>
#include <vector>

class QListWidget;
class TLibraryQuestions;
class TZqBPInput;

class TfrmBillSaveAs : public QDialog {
public:
    TfrmBillSaveAs(const QString& path, std::vector<zq::TZqBillDoc> docs, TLibraryQuestions& ask,
                   QWidget* parent = nullptr);

    // "打开" asks this about the chosen version before it closes: a problem is
    // shown and the window stays, so another version can still be opened.
    std::function<QString(const zq::TZqBillDoc&)> CheckVersion;

    // The versions as the window has them (deletions included) and, after
    // "打开", the index of the chosen one.
    const std::vector<zq::TZqBillDoc>& Docs() const { return m_docs; }
    int Chosen() const { return m_chosen; }
    bool Modified() const { return m_modified; }

    // The buttons.
    void OpenClick();
    void DeleteClick();
    void SaveClick();

    QListWidget* lstTimes = nullptr;

    // "关闭", the window's close button and Esc: a question while modified.
    void reject() override;

private:
    void Fill();

    QString m_path;
    std::vector<zq::TZqBillDoc> m_docs;
    std::vector<zq::TZqBillDoc> m_deleted; // since the last save
    TLibraryQuestions& m_ask;
    int m_chosen = -1;
    bool m_modified = false;
};

// "保存": the control's values appended to the bill file as a new version.
// Errors (a damaged file, which is then left as it is; a value GBK cannot
// store; the disk) are shown; false then.
bool SaveBillTo(TZqBPInput& control, const QString& path, TLibraryQuestions& ask);
// "打开": a version of the bill file set into the control; true when values
// were set. The caller then sets the bill's FromSavedBill and its pre-filled
// marks from zq::PreFilledNames(control.Template()).
bool OpenBill(TZqBPInput& control, const QString& path, TLibraryQuestions& ask, QWidget* parent = nullptr);
