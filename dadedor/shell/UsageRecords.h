#pragma once
// Usage records: the launch record and one record per reported event, each a line of
// "key=value" fields with the installation id. They are built and kept in memory (the newest
// kMaxRecords); nothing is ever sent anywhere. GUI thread only.
#include <string>
#include <vector>

#include <QtCore/QString>

class CUsageRecords
{
public:
    static constexpr size_t kMaxRecords = 256;

    // The one object of the process, made on first use.
    static CUsageRecords& Get();

    // The launch record: program version and edition, platform.
    void BuildLaunchRecord(const std::string& version, const std::string& edition);
    void BuildEventRecord(const QString& type, const QString& data, const QString& data2);

    const std::vector<std::string>& Records() const { return m_vRecords; }
    // A random id made for this installation and kept in the settings ("Usage/InstallationId").
    const std::string& InstallationId();

private:
    void Add(std::string record);

    std::string m_sInstallationId;
    std::vector<std::string> m_vRecords;
};

// The launch record, once per call (the idle pass calls it once per process).
void ReportAnalyticsLaunch();
void ReportAnalyticsEvent(const QString& type, const QString& data, const QString& data2);
