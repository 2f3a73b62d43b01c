#pragma once
// A program folder for the shader tests: a temporary folder with bin/ (the application folder)
// beside copies of the authored standard_shaders and render_modes, which a test may edit.
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>

#include <string>
#include <vector>

#include "lumcommon_source/LumQuestion.h"

#include "tests/support/RecordingSysApp.h"

class ShaderFolder
{
public:
    ShaderFolder()
    {
        QDir root(m_dir.path());
        root.mkpath("bin");
        for (const char* pszFolder : {"standard_shaders", "render_modes"})
        {
            root.mkpath(pszFolder);
            const QDir source(QString(SYLVA_SOURCE_DIR "/data/") + pszFolder);
            for (const QString& name : source.entryList(QDir::Files, QDir::Name))
                QFile::copy(source.filePath(name), root.filePath(QString(pszFolder) + "/" + name));
        }
        RecordingSysApp::Get().m_sApplicationFolder = root.filePath("bin").toStdString();
    }

    std::string Path(const std::string& relative) const { return m_dir.filePath(QString::fromStdString(relative)).toStdString(); }

    // Replaces the file's text.
    void Write(const std::string& relative, const std::string& text) const
    {
        QFile file(QString::fromStdString(Path(relative)));
        file.open(QIODevice::WriteOnly | QIODevice::Truncate);
        file.write(text.data(), static_cast<qint64>(text.size()));
    }

    std::string Read(const std::string& relative) const
    {
        QFile file(QString::fromStdString(Path(relative)));
        file.open(QIODevice::ReadOnly);
        return file.readAll().toStdString();
    }

private:
    QTemporaryDir m_dir;
};

// Records the questions asked through the answer hook (the shader error dialog's in tests) and
// answers each with nAnswer: 0 Retry, 1 Abort. The hook is removed again on destruction.
class QuestionRecorder
{
public:
    explicit QuestionRecorder(int nAnswer = 1)
    {
        LumSetAnswerHook([this, nAnswer](const SLumQuestion& question) {
            m_vQuestions.push_back(question);
            return nAnswer;
        });
    }
    ~QuestionRecorder() { LumSetAnswerHook(LumAnswerHook()); }

    std::vector<SLumQuestion> m_vQuestions;
};
