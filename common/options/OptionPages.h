// Pages of the options dialogs that the data and the media compiler share: the Burn page's
// copies, cache and burn switches (Corvale's with "Finalize disc"), and the Labels page with the
// disc-name template, its placeholder links and the eight ISO identifiers. Each dialog builds
// them into its page control and adds what is its own.
#pragma once

#include "common/burn/EngineOptions.h"

#include <QString>

#include <functional>

class QCheckBox;
class QFormLayout;
class QLabel;
class QLineEdit;
class QSpinBox;
class QWidget;

namespace options {

struct BurnPage {
    QWidget *tab = nullptr;
    QFormLayout *form = nullptr;
    QLabel *lbl_Copies, *lbl_Cache;
    QSpinBox *ud_Copies, *ud_Cache;   // 1 to 99, 0 to 1024 MB
    QCheckBox *chk_Lowest, *chk_OPC, *chk_BurnProof, *chk_Eject, *chk_Verify;
    QCheckBox *chk_Finalize = nullptr;   // with `finalize` only
};
BurnPage MakeBurnPage(bool finalize);
// The switches and the cache (the copies are the caller's: not every field set shows them).
void LoadBurnPage(const BurnPage &page, const burn::OptionFields &fields);
void TakeBurnPage(const BurnPage &page, burn::OptionFields &fields);
// A number box left empty holds no value: the text of the first such box's label, else empty.
QString EmptyNumberBox(const BurnPage &page);

struct LabelsPage {
    QWidget *tab = nullptr;
    QFormLayout *form = nullptr;
    QLabel *lbl_DiscName;
    QLineEdit *txt_DiscName;   // at most 64 characters
    QLabel *lbl_Time, *lbl_Day, *lbl_Month, *lbl_Year, *lbl_DiscNumber;
    QLabel *lbl_Application, *lbl_DataPreparer, *lbl_Publisher, *lbl_Abstract, *lbl_Bibliography, *lbl_Copyright, *lbl_Set,
        *lbl_System;
    QLineEdit *txt_App, *txt_DataPrep, *txt_Publisher, *txt_Abstr, *txt_Bibl, *txt_Copyr, *txt_VolumeSet, *txt_SystemID;
};
// `beforeIdentifiers` may add rows between the placeholders and the identifiers.
LabelsPage MakeLabelsPage(const std::function<void(QFormLayout *)> &beforeIdentifiers = {});
// The disc-name template and the identifiers.
void LoadLabelsPage(const LabelsPage &page, const burn::OptionFields &fields);
void TakeLabelsPage(const LabelsPage &page, burn::OptionFields &fields);
// Inserts a placeholder ("%yyyy%") at the caret of the disc name, in place of any selected text,
// and puts the caret after it.
void InsertPlaceholder(const LabelsPage &page, const QString &placeholder);

}   // namespace options
