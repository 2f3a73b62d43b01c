/*
 * Builds an archive as a tree of objects, each with its own tree of properties, and passes it on
 * to a backend for the chosen format while it grows. Added objects and properties are announced to
 * the backend at once, and samples go through StoreSample, which hands over changed ones and fills
 * in repeats only when needed. A time sampling must be added before a property can name it by
 * index. Close runs the registered hooks, bars further objects, properties and samples and lets
 * the backend finish; an archive destroyed before Close is abandoned instead. Misuse is reported
 * by throwing CAbcError.
 */
#include "platform/alembic/AbcArchive.h"

#include <algorithm>

const char* CAbcArchive::kVersionText = "Alembic 1.8.10 (Sylvaform writer)";

// Bytes of one value, not of a whole element, which has m_uExtent values. Strings have no fixed
// size and give 0; SetStrings lays them out instead.
size_t AbcPodBytes(EAbcPod ePod)
{
    switch (ePod)
    {
    case EAbcPod::Bool:
    case EAbcPod::Uint8:
    case EAbcPod::Int8: return 1;
    case EAbcPod::Uint16:
    case EAbcPod::Int16:
    case EAbcPod::Float16: return 2;
    case EAbcPod::Uint32:
    case EAbcPod::Int32:
    case EAbcPod::Float32: return 4;
    case EAbcPod::Uint64:
    case EAbcPod::Int64:
    case EAbcPod::Float64: return 8;
    case EAbcPod::String: return 0;
    }
    return 0;
}

const char* AbcPodName(EAbcPod ePod)
{
    // Indexed by the numeric value of EAbcPod, so a change to the enum's order needs the same
    // change here.
    static const char* const kNames[] = {"bool_t",   "uint8_t",  "int8_t",    "uint16_t",  "int16_t",
                                         "uint32_t", "int32_t",  "uint64_t",  "int64_t",   "float16_t",
                                         "float32_t", "float64_t", "string"};
    const size_t i = static_cast<size_t>(ePod);
    return i < sizeof(kNames) / sizeof(kNames[0]) ? kNames[i] : "unknown";
}

// ---- metadata ----

void CAbcMetaData::Set(const std::string& key, const std::string& value)
{
    // Serialize joins entries as key=value;key=value without escapes, so either character inside a
    // key or value would make the text ambiguous.
    if (key.find_first_of(";=") != std::string::npos || value.find_first_of(";=") != std::string::npos)
        throw CAbcError("metadata \"" + key + "\" holds \";\" or \"=\"");
    m_mapValues[key] = value;
}

// A missing key and an empty value look the same to the caller.
std::string CAbcMetaData::Get(const std::string& key) const
{
    const auto it = m_mapValues.find(key);
    return it != m_mapValues.end() ? it->second : std::string();
}

std::string CAbcMetaData::Serialize() const
{
    std::string out;
    for (const auto& entry : m_mapValues)
    {
        // Entries with an empty value are left out, so setting a key to an empty text removes it
        // from the output.
        if (entry.second.empty())
            continue;
        if (!out.empty())
            out += ';';
        out += entry.first;
        out += '=';
        out += entry.second;
    }
    return out;
}

// ---- properties ----

CAbcProperty::CAbcProperty(CAbcArchive* pArchive, CAbcObject* pObject, CAbcProperty* pParent, std::string name,
                           EAbcPropertyKind eKind, SAbcDataType type, uint32_t uTimeSampling, CAbcMetaData metaData)
    : m_pArchive(pArchive), m_pObject(pObject), m_pParent(pParent), m_sName(std::move(name)), m_eKind(eKind),
      m_Type(type), m_uTimeSampling(uTimeSampling), m_MetaData(std::move(metaData))
{
}

CAbcProperty::~CAbcProperty() = default;

// All checks come before the child is created, so a refused call leaves the tree as it was. The
// child is in m_vecChildren before the backend hears of it, and the returned reference stays valid
// when siblings are added, because the vector holds pointers.
CAbcProperty& CAbcProperty::AddChild(const std::string& name, EAbcPropertyKind eKind, SAbcDataType type,
                                     uint32_t uTimeSampling, const CAbcMetaData& metaData)
{
    if (m_eKind != EAbcPropertyKind::Compound)
        throw CAbcError("property \"" + m_sName + "\" is not a compound");
    if (m_pArchive->IsClosed())
        throw CAbcError("the archive is closed");
    if (name.empty())
        throw CAbcError("a property of " + m_pObject->GetFullName() + " has no name");
    if (Find(name) != nullptr)
        throw CAbcError("property \"" + name + "\" exists already in " + m_pObject->GetFullName());
    // Compounds take no samples, so their type and time sampling are placeholders and are not
    // checked.
    if (eKind != EAbcPropertyKind::Compound)
    {
        if (uTimeSampling >= m_pArchive->GetTimeSamplingCount())
            throw CAbcError("property \"" + name + "\" names an unknown time sampling");
        // SetStrings divides by the extent, so it must not be 0. String is the highest legal type
        // value.
        if (type.m_uExtent == 0 || static_cast<uint8_t>(type.m_ePod) > static_cast<uint8_t>(EAbcPod::String))
            throw CAbcError("property \"" + name + "\" has an illegal data type");
    }
    m_vecChildren.emplace_back(
        new CAbcProperty(m_pArchive, m_pObject, this, name, eKind, type, uTimeSampling, metaData));
    CAbcProperty& child = *m_vecChildren.back();
    m_pArchive->GetBackend().OnProperty(child);
    return child;
}

CAbcProperty& CAbcProperty::AddCompound(const std::string& name, const CAbcMetaData& metaData)
{
    return AddChild(name, EAbcPropertyKind::Compound, SAbcDataType{}, 0, metaData);
}

CAbcProperty& CAbcProperty::AddScalar(const std::string& name, SAbcDataType type, uint32_t uTimeSampling,
                                      const CAbcMetaData& metaData)
{
    return AddChild(name, EAbcPropertyKind::Scalar, type, uTimeSampling, metaData);
}

CAbcProperty& CAbcProperty::AddArray(const std::string& name, SAbcDataType type, uint32_t uTimeSampling,
                                     const CAbcMetaData& metaData)
{
    return AddChild(name, EAbcPropertyKind::Array, type, uTimeSampling, metaData);
}

CAbcProperty* CAbcProperty::Find(const std::string& name) const
{
    for (const auto& pChild : m_vecChildren)
        if (pChild->m_sName == name)
            return pChild.get();
    return nullptr;
}

// Compares the sample with the last one by digest and element count, and writes it only if it
// differs. For A A B B B C, samples 0 and 2 are written as they come, and C causes copies of 3 and
// 4 before it is written as 5. Sample 1 is not copied: m_uFirstChanged is 2, which tells that
// everything before it equals sample 0. Repeats at the end are not copied here either; they only
// raise the sample count.
void CAbcProperty::StoreSample(const std::string& bytes, uint64_t uElements)
{
    if (m_eKind == EAbcPropertyKind::Compound)
        throw CAbcError("compound property \"" + m_sName + "\" takes no samples");
    if (m_pArchive->IsClosed())
        throw CAbcError("the archive is closed");
    const SAbcDigest key = AbcDigest(bytes.data(), bytes.size());
    CAbcBackend& backend = m_pArchive->GetBackend();
    // The test for the first sample is needed because m_LastKey does not describe a sample yet.
    if (m_uNextSample == 0 || key != m_LastKey || uElements != m_uLastElements)
    {
        // The repeats since the last change are stored once a later sample differs.
        if (m_uFirstChanged != 0)
            for (uint32_t i = m_uLastChanged + 1; i < m_uNextSample; ++i)
                backend.CopySample(*this, i);
        backend.WriteSample(*this, m_uNextSample, bytes, uElements, key);
        if (uElements != 1)
            m_bScalarLike = false;
        // Must run before m_uLastElements takes the new count.
        if (m_uNextSample > 0 && uElements != m_uLastElements)
            m_bHomogenous = false;
        // Sample 0 leaves this at 0, so 0 means that no sample has differed from the first so far.
        if (m_uFirstChanged == 0)
            m_uFirstChanged = m_uNextSample;
        m_uLastChanged = m_uNextSample;
        m_LastKey = key;
        m_uLastElements = uElements;
        if (m_eKind == EAbcPropertyKind::Scalar)
            m_sLastBytes = bytes;
    }
    // The running hash takes in each sample in turn, repeats included, so both the order and the
    // number of samples affect it. SetFromPrevious has to mix in the same words, so that repeating
    // a sample gives the same hash as storing equal data again.
    const uint64_t auWords[4] = {m_Hash.m_auWords[0], m_Hash.m_auWords[1], key.m_auWords[0] ^ uElements,
                                 key.m_auWords[1]};
    m_Hash = m_uNextSample == 0 ? key : AbcDigest(auWords, sizeof auWords);
    ++m_uNextSample;
}

// Copies the values as they lie in memory. Three elements of Float32 with extent 3 make 3 * 3 * 4
// = 36 bytes. An array may have zero elements, and pValues may be null then.
void CAbcProperty::SetSample(const void* pValues, size_t nElements)
{
    if (m_Type.m_ePod == EAbcPod::String)
        throw CAbcError("property \"" + m_sName + "\" takes strings");
    if (m_eKind == EAbcPropertyKind::Scalar && nElements != 1)
        throw CAbcError("scalar property \"" + m_sName + "\" takes one element per sample");
    const size_t nBytes = nElements * m_Type.m_uExtent * AbcPodBytes(m_Type.m_ePod);
    if (nBytes > 0 && pValues == nullptr)
        throw CAbcError("property \"" + m_sName + "\" got no values");
    std::string bytes(nBytes, '\0');
    if (nBytes > 0)
        std::copy_n(static_cast<const char*>(pValues), nBytes, &bytes[0]);
    StoreSample(bytes, nElements);
}

// nStrings counts single strings, so with extent 2 four strings make two elements. Each is stored
// with a NUL after it: ab and c become five bytes. A NUL inside a string would read as the end of
// it and is refused.
void CAbcProperty::SetStrings(const std::string* pStrings, size_t nStrings)
{
    if (m_Type.m_ePod != EAbcPod::String)
        throw CAbcError("property \"" + m_sName + "\" does not take strings");
    if (nStrings % m_Type.m_uExtent != 0)
        throw CAbcError("property \"" + m_sName + "\" takes whole elements");
    const size_t nElements = nStrings / m_Type.m_uExtent;
    if (m_eKind == EAbcPropertyKind::Scalar && nElements != 1)
        throw CAbcError("scalar property \"" + m_sName + "\" takes one element per sample");
    std::string bytes;
    for (size_t i = 0; i < nStrings; ++i)
    {
        if (pStrings[i].find('\0') != std::string::npos)
            throw CAbcError("a string of property \"" + m_sName + "\" holds a NUL character");
        bytes += pStrings[i];
        bytes += '\0';
    }
    StoreSample(bytes, nElements);
}

// Counts one more sample equal to the last without calling the backend; StoreSample makes the copy
// if a different sample follows and an earlier one had already changed.
void CAbcProperty::SetFromPrevious()
{
    if (m_eKind == EAbcPropertyKind::Compound)
        throw CAbcError("compound property \"" + m_sName + "\" takes no samples");
    if (m_uNextSample == 0)
        throw CAbcError("property \"" + m_sName + "\" has no sample to repeat");
    if (m_pArchive->IsClosed())
        throw CAbcError("the archive is closed");
    const uint64_t auWords[4] = {m_Hash.m_auWords[0], m_Hash.m_auWords[1], m_LastKey.m_auWords[0] ^ m_uLastElements,
                                 m_LastKey.m_auWords[1]};
    m_Hash = AbcDigest(auWords, sizeof auWords);
    ++m_uNextSample;
}

// A property has a single index, so the new one also applies to the samples it already has.
void CAbcProperty::SetTimeSampling(uint32_t uTimeSampling)
{
    if (uTimeSampling >= m_pArchive->GetTimeSamplingCount())
        throw CAbcError("property \"" + m_sName + "\" names an unknown time sampling");
    m_uTimeSampling = uTimeSampling;
}

// ---- objects ----

CAbcObject::CAbcObject(CAbcArchive* pArchive, CAbcObject* pParent, std::string name, CAbcMetaData metaData)
    : m_pArchive(pArchive), m_pParent(pParent), m_sName(std::move(name)), m_MetaData(std::move(metaData))
{
    // The top object is / and its own name does not appear in paths. Its children leave out that
    // slash, or they would start with two: a below the top is /a, and b below that is /a/b.
    if (m_pParent == nullptr)
        m_sFullName = "/";
    else
        m_sFullName = (m_pParent->m_pParent == nullptr ? std::string() : m_pParent->m_sFullName) + "/" + m_sName;
    // Uses m_MetaData because the parameter has been moved from. This root compound is made
    // directly and not through AddChild, so OnProperty is not called for it.
    m_pProperties.reset(new CAbcProperty(pArchive, this, nullptr, ".prop", EAbcPropertyKind::Compound, SAbcDataType{},
                                         0, m_MetaData));
}

CAbcObject::~CAbcObject() = default;

CAbcObject& CAbcObject::AddChild(const std::string& name, const CAbcMetaData& metaData)
{
    if (m_pArchive->IsClosed())
        throw CAbcError("the archive is closed");
    if (name.empty())
        throw CAbcError("a child of " + m_sFullName + " has no name");
    // The slash separates the parts of full names.
    if (name.find('/') != std::string::npos)
        throw CAbcError("object name \"" + name + "\" holds \"/\"");
    if (FindChild(name) != nullptr)
        throw CAbcError("object \"" + name + "\" exists already under " + m_sFullName);
    m_vecChildren.emplace_back(new CAbcObject(m_pArchive, this, name, metaData));
    CAbcObject& child = *m_vecChildren.back();
    m_pArchive->GetBackend().OnObject(child);
    return child;
}

CAbcObject* CAbcObject::FindChild(const std::string& name) const
{
    for (const auto& pChild : m_vecChildren)
        if (pChild->m_sName == name)
            return pChild.get();
    return nullptr;
}

// ---- archive ----

CAbcArchive::CAbcArchive(const std::string& path, EAbcFormat eFormat, const CAbcMetaData& metaData)
    : m_sPath(path), m_eFormat(eFormat), m_MetaData(metaData)
{
    // Replaces a value the caller may have set for this key, and comes before the top object is
    // made, since that object takes a copy of the metadata.
    m_MetaData.Set("_ai_AlembicVersion", kVersionText);
    // Index 0 is thus present from the start, and samplings added later count from 1.
    m_vecTimeSamplings.push_back(SAbcTimeSampling{});
    m_pBackend = eFormat == EAbcFormat::Ogawa ? MakeAbcOgawaBackend(path) : MakeAbcHdf5Backend(path);
    m_pTop.reset(new CAbcObject(this, nullptr, "ABC", m_MetaData));
    m_pBackend->OnObject(*m_pTop);
}

CAbcArchive::~CAbcArchive()
{
    // Without a successful start of Close the output is incomplete, so the backend is told to give
    // it up.
    if (!m_bClosed && m_pBackend)
        m_pBackend->Abandon();
    m_pTop.reset();
}

// Returns the existing index if both numbers are exactly equal, so callers may add the same
// sampling repeatedly. One equal to the default sampling gives 0.
uint32_t CAbcArchive::AddTimeSampling(const SAbcTimeSampling& sampling)
{
    for (size_t i = 0; i < m_vecTimeSamplings.size(); ++i)
        if (m_vecTimeSamplings[i].m_dTimePerCycle == sampling.m_dTimePerCycle &&
            m_vecTimeSamplings[i].m_dStartTime == sampling.m_dStartTime)
            return static_cast<uint32_t>(i);
    // Written as a negation so that NaN is refused as well.
    if (!(sampling.m_dTimePerCycle > 0.0))
        throw CAbcError("a time sampling needs a positive time per cycle");
    m_vecTimeSamplings.push_back(sampling);
    const uint32_t uIndex = static_cast<uint32_t>(m_vecTimeSamplings.size() - 1);
    m_pBackend->OnTimeSampling(uIndex, sampling);
    return uIndex;
}

const SAbcTimeSampling& CAbcArchive::GetTimeSampling(uint32_t uIndex) const
{
    if (uIndex >= m_vecTimeSamplings.size())
        throw CAbcError("unknown time sampling");
    return m_vecTimeSamplings[uIndex];
}

namespace
{
// Raises the entry of each property's time sampling to the largest sample count found. The index
// fits out, because AddChild and SetTimeSampling check it against the number of samplings.
void CollectMaxSamples(const CAbcProperty& property, std::vector<uint32_t>& out)
{
    if (property.GetKind() == EAbcPropertyKind::Compound)
    {
        for (size_t i = 0; i < property.GetChildCount(); ++i)
            CollectMaxSamples(property.GetChild(i), out);
        return;
    }
    uint32_t uCount = property.GetSampleCount();
    // The last change at sample 0 means that all samples are equal, and such a property counts as
    // one. With 100 equal samples it gives 1, but 100 if sample 40 differs.
    if (property.m_uLastChanged == 0 && uCount > 0)
        uCount = 1;
    uint32_t& uMax = out[property.GetTimeSampling()];
    uMax = std::max(uMax, uCount);
}

void CollectMaxSamples(CAbcObject& object, std::vector<uint32_t>& out)
{
    CollectMaxSamples(object.GetProperties(), out);
    for (size_t i = 0; i < object.GetChildCount(); ++i)
        CollectMaxSamples(object.GetChild(i), out);
}
}  // namespace

std::vector<uint32_t> CAbcArchive::ComputeMaxSamples() const
{
    std::vector<uint32_t> out(m_vecTimeSamplings.size(), 0);
    CollectMaxSamples(*m_pTop, out);
    return out;
}

void CAbcArchive::Close()
{
    if (m_bClosed)
        throw CAbcError("the archive is closed already");
    // The hooks may add properties; they run once.
    std::vector<std::function<void()>> hooks;
    // The swap keeps the loop valid if a hook registers another one; the added hook is not run by
    // this call.
    hooks.swap(m_vecAtClose);
    for (auto& fn : hooks)
        fn();
    // Set after the hooks, because adding properties or samples to a closed archive throws, and
    // before Finish, so that the tree no longer grows while the backend completes the output.
    m_bClosed = true;
    m_pBackend->Finish(*this);
}
