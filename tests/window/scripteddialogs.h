// SPDX-License-Identifier: BSD-3-Clause
#pragma once
// The dialog seam for tests: records every box and file dialog the program
// shows and answers them from queues. Installed while it lives.
#include <QRect>
#include <QString>
#include <QStringList>
#include <deque>
#include <functional>
#include <optional>
#include <vector>

#include "window/dialogs.h"

struct TShownBox {
    QString Kind; // "Error", "Information", "Confirm", "Exception" for the standard error box, "About"
    QString Caption;
    QString Text;
    TMessageButtons Buttons = TMessageButtons::Ok;
    QRect KeepClear; // what the box was to leave in view (global coordinates), or empty
    QString Details; // the About box's licence
};

class TScriptedDialogs : public TDialogs {
public:
    TScriptedDialogs() { SetDialogs(this); }
    ~TScriptedDialogs() override { SetDialogs(nullptr); }
    TScriptedDialogs(const TScriptedDialogs&) = delete;
    TScriptedDialogs& operator=(const TScriptedDialogs&) = delete;

    std::vector<TShownBox> Boxes;
    // Answers for boxes with two buttons, in order; a box with OK alone needs none.
    std::deque<TDialogAnswer> Answers;
    // File dialogs as they were shown, before the answer.
    std::vector<TFileDialog> FileDialogs;
    // Answers for file dialogs: a full name, or nothing for Cancel.
    std::deque<std::optional<QString>> FileAnswers;
    // Boxes or file dialogs that found no answer queued (answered No, Cancel or cancelled).
    int Unanswered = 0;
    // Called as a box is shown, before it is answered.
    std::function<void(const TShownBox&)> OnBox;
    // Folders handed to the file manager, and what that gives.
    QStringList OpenedFolders;
    bool OpenFolderResult = true;

    QStringList Texts() const
    {
        QStringList texts;
        for (const TShownBox& box : Boxes)
            texts << box.Text;
        return texts;
    }
    void Clear()
    {
        Boxes.clear();
        FileDialogs.clear();
        Answers.clear();
        FileAnswers.clear();
        OpenedFolders.clear();
        Unanswered = 0;
    }

    TDialogAnswer MessageDlg(const QString& text, TMessageKind kind, TMessageButtons buttons,
                             const QRect& keepClear) override
    {
        const QString kindName = kind == TMessageKind::Error         ? QStringLiteral("Error")
                                 : kind == TMessageKind::Information ? QStringLiteral("Information")
                                                                     : QStringLiteral("Confirm");
        Record({kindName, MessageCaption(kind), text, buttons, keepClear, {}});
        if (buttons == TMessageButtons::Ok)
            return TDialogAnswer::Ok;
        if (Answers.empty()) {
            ++Unanswered;
            return buttons == TMessageButtons::YesNo       ? TDialogAnswer::No
                   : buttons == TMessageButtons::OkDiscard ? TDialogAnswer::Ok
                                                           : TDialogAnswer::Cancel;
        }
        const TDialogAnswer answer = Answers.front();
        Answers.pop_front();
        return answer;
    }

    // Answers for AskNumber: a number, or nothing for Cancel; the questions as asked.
    std::deque<std::optional<int>> NumberAnswers;
    QStringList NumberQuestions;
    bool AskNumber(const QString& title, const QString& label, int min, int max, int& value) override
    {
        NumberQuestions << title + QLatin1Char('|') + label + QLatin1Char('|') + QString::number(min) +
                               QLatin1Char('|') + QString::number(max) + QLatin1Char('|') + QString::number(value);
        if (NumberAnswers.empty()) {
            ++Unanswered;
            return false;
        }
        const std::optional<int> answer = NumberAnswers.front();
        NumberAnswers.pop_front();
        if (!answer)
            return false;
        value = *answer;
        return true;
    }

    void ShowException(const QString& title, const QString& message) override
    {
        Record({QStringLiteral("Exception"), title, message, TMessageButtons::Ok, QRect(), {}});
    }

    bool ExecuteOpen(TFileDialog& dialog) override { return Execute(dialog); }
    bool ExecuteSave(TFileDialog& dialog) override { return Execute(dialog); }
    bool ExecuteFolder(TFileDialog& dialog) override { return Execute(dialog); }

    void ShowAbout(const QString& title, const QString& text, const QString& licence) override
    {
        Record({QStringLiteral("About"), title, text, TMessageButtons::Ok, QRect(), licence});
    }
    bool OpenFolder(const QString& folder) override
    {
        OpenedFolders << folder;
        return OpenFolderResult;
    }

private:
    void Record(const TShownBox& box)
    {
        Boxes.push_back(box);
        if (OnBox)
            OnBox(box);
    }

    bool Execute(TFileDialog& dialog)
    {
        FileDialogs.push_back(dialog);
        if (FileAnswers.empty()) {
            ++Unanswered;
            return false;
        }
        const std::optional<QString> answer = FileAnswers.front();
        FileAnswers.pop_front();
        if (!answer)
            return false;
        dialog.FileName = *answer;
        return true;
    }
};
