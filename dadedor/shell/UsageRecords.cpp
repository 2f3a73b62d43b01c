/*
 * Formats launches and events as one-line text records and holds them in a bounded list inside one
 * process-wide object. The free functions forward to that object; the installation id is looked up
 * in the settings for the first record and taken from memory after that. Nothing here locks, so
 * the calls must stay on one thread.
 */
#include "dadedor/shell/UsageRecords.h"

#include <QtCore/QSettings>
#include <QtCore/QSysInfo>
#include <QtCore/QUuid>

#include "dadedor/shell/VersionStrings.h"

namespace {

// Field values never hold the separators of the record line.
std::string Field(const QString& text)
{
    // The record line has no escaping, so separators are replaced: "a;b" becomes "a,b".
    QString clean = text;
    clean.replace(QLatin1Char('\n'), QLatin1Char(' ')).replace(QLatin1Char(';'), QLatin1Char(','));
    return clean.toStdString();
}

} // namespace

CUsageRecords& CUsageRecords::Get()
{
    static CUsageRecords s_records;
    return s_records;
}

const std::string& CUsageRecords::InstallationId()
{
    if (m_sInstallationId.empty())
    {
        QSettings settings;
        QString id = settings.value(QStringLiteral("Usage/InstallationId")).toString();
        // A missing or malformed stored id parses to a null QUuid; a new one is then made and
        // written back so that later runs find it.
        if (QUuid(id).isNull())
        {
            id = QUuid::createUuid().toString(QUuid::WithoutBraces);
            settings.setValue(QStringLiteral("Usage/InstallationId"), id);
        }
        m_sInstallationId = id.toStdString();
    }
    return m_sInstallationId;
}

void CUsageRecords::Add(std::string record)
{
    // At 256 records the oldest, at the front, makes room, so the list stays in order of arrival.
    if (m_vRecords.size() >= kMaxRecords)
        m_vRecords.erase(m_vRecords.begin());
    m_vRecords.push_back(std::move(record));
}

void CUsageRecords::BuildLaunchRecord(const std::string& version, const std::string& edition)
{
    // version and edition go in as they are, so they must not hold ';' or a line break.
    Add("type=launch;id=" + InstallationId() + ";version=" + version + ";edition=" + edition +
        ";platform=" + Field(QSysInfo::prettyProductName()));
}

void CUsageRecords::BuildEventRecord(const QString& type, const QString& data, const QString& data2)
{
    Add("type=" + Field(type) + ";id=" + InstallationId() + ";data=" + Field(data) + ";data2=" + Field(data2));
}

void ReportAnalyticsLaunch()
{
    std::string version, product, edition;
    BuildVersionStrings(version, product, edition);
    CUsageRecords::Get().BuildLaunchRecord(version, edition);
}

void ReportAnalyticsEvent(const QString& type, const QString& data, const QString& data2)
{
    CUsageRecords::Get().BuildEventRecord(type, data, data2);
}
