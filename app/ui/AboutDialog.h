#pragma once
// "关于": the product, its version and the distributor's texts from the branding file.
#include "app/Branding.h"

#include <QDialog>

class TfrmAbout : public QDialog {
public:
    TfrmAbout(const zq::Branding& branding, QWidget* parent = nullptr);
};
