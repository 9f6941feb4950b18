#pragma once

#include "extract/PictureRules.h"

#include <QDialog>
#include <QHash>

#include <optional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
struct ExtractionOptionTexts;

// "提取选项": where the window's extraction looks for pictures, which it keeps and how it downloads them. OK keeps
// the dialog open with the reason in plain words while a field holds a value the rules cannot take.
class ExtractionOptionsDialog final : public QDialog
{
    Q_OBJECT

public:
    ExtractionOptionsDialog(const PictureRules& rules, QWidget* parent);

    // Shows the dialog and waits: the rules it gave, or nullopt when the user cancelled.
    static std::optional<PictureRules> ask(const PictureRules& rules, QWidget* parent);

    // The rules the fields gave when the dialog was accepted.
    const PictureRules& rules() const { return m_rules; }

    void accept() override;

private:
    QWidget* buildWhere();
    QWidget* buildWhich();
    QWidget* buildDownloads();
    void fill(const ExtractionOptionTexts& texts);
    ExtractionOptionTexts texts() const;
    QLineEdit* lineEdit(const char* name);
    QCheckBox* checkBox(const char* name, const QString& text);

    PictureRules m_rules;
    QCheckBox* m_lazy = nullptr;
    QComboBox* m_links = nullptr;
    QCheckBox* m_followPages = nullptr;
    QCheckBox* m_frames = nullptr;
    QCheckBox* m_largest = nullptr;
    QCheckBox* m_backgrounds = nullptr;
    QLineEdit* m_minWidth = nullptr;
    QLineEdit* m_minHeight = nullptr;
    QHash<QString, QCheckBox*> m_types;
    QCheckBox* m_unique = nullptr;
    QLineEdit* m_match = nullptr;
    QLineEdit* m_exclude = nullptr;
    QLineEdit* m_retries = nullptr;
    QLineEdit* m_connections = nullptr;
    QLabel* m_error = nullptr;
};
