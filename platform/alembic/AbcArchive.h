#pragma once
// Our Alembic archive writer: objects, compound, scalar and array properties with their
// samples, time samplings and metadata, written as an Ogawa archive (our own encoder) or as an
// HDF5 archive (through libhdf5). AbcGeom.h builds the geometry schemas on top of it.
//
// The tree is kept in memory (names, metadata, sample counts); sample data goes to the file as
// it is set, so memory does not grow with the frame count. Close writes the groups and headers
// and finishes the file; an archive destroyed without Close leaves an unfinished file (an
// Ogawa archive keeps its "frozen" byte at 0) that readers refuse.
//
// A sample equal to the previous sample of its property is not stored again (the headers
// record the first and last changed sample, as the format expects); the Ogawa encoder also
// stores equal sample data of different properties once.
//
// Errors (a file that cannot be written, an illegal or repeated name, a NUL inside a string,
// a sample of the wrong size, a second Close) throw CAbcError; the caller decides what a failed
// archive means. One thread; the objects belong to their archive and live until it is
// destroyed. Files are byte-reproducible: no dates, no addresses, no thread-dependent order.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/alembic/AbcHash.h"

class CAbcBackend;
class CAbcArchive;
class CAbcObject;

struct CAbcError : std::runtime_error
{
    using std::runtime_error::runtime_error;
};

// Plain data types of property values, numbered as the file formats number them.
enum class EAbcPod : uint8_t
{
    Bool = 0,
    Uint8 = 1,
    Int8 = 2,
    Uint16 = 3,
    Int16 = 4,
    Uint32 = 5,
    Int32 = 6,
    Uint64 = 7,
    Int64 = 8,
    Float16 = 9,
    Float32 = 10,
    Float64 = 11,
    String = 12,
};

// Bytes of one value (strings: 0, they are stored NUL-terminated).
size_t AbcPodBytes(EAbcPod ePod);
// The format's name of the type ("float32_t", "uint16_t", "string", ...).
const char* AbcPodName(EAbcPod ePod);

// A value type: its plain type and the number of plain values per element (3 for a vector).
struct SAbcDataType
{
    EAbcPod m_ePod = EAbcPod::Float32;
    uint8_t m_uExtent = 1;
};

// Key/value text of an object or property. Serialized as "key=value" pairs sorted by key and
// joined by ";"; pairs with an empty value are left out. Keys and values may not hold ";" or
// "=" (Set throws CAbcError).
class CAbcMetaData
{
public:
    void Set(const std::string& key, const std::string& value);
    std::string Get(const std::string& key) const;
    std::string Serialize() const;

private:
    std::map<std::string, std::string> m_mapValues;
};

enum class EAbcPropertyKind
{
    Compound,
    Scalar,
    Array,
};

// One property. Compound properties hold further properties; scalar properties hold one value
// of their type per sample; array properties a list of values per sample.
class CAbcProperty
{
public:
    CAbcProperty(const CAbcProperty&) = delete;
    CAbcProperty& operator=(const CAbcProperty&) = delete;
    ~CAbcProperty();

    const std::string& GetName() const { return m_sName; }
    EAbcPropertyKind GetKind() const { return m_eKind; }
    const SAbcDataType& GetDataType() const { return m_Type; }
    const CAbcMetaData& GetMetaData() const { return m_MetaData; }
    uint32_t GetTimeSampling() const { return m_uTimeSampling; }
    CAbcArchive& GetArchive() const { return *m_pArchive; }

    // ---- compound properties ----
    // A new child property; the name must be non-empty and not yet used in this compound.
    CAbcProperty& AddCompound(const std::string& name, const CAbcMetaData& metaData = {});
    CAbcProperty& AddScalar(const std::string& name, SAbcDataType type, uint32_t uTimeSampling,
                            const CAbcMetaData& metaData = {});
    CAbcProperty& AddArray(const std::string& name, SAbcDataType type, uint32_t uTimeSampling,
                           const CAbcMetaData& metaData = {});
    // The child of that name, or null.
    CAbcProperty* Find(const std::string& name) const;
    size_t GetChildCount() const { return m_vecChildren.size(); }
    CAbcProperty& GetChild(size_t i) const { return *m_vecChildren[i]; }

    // ---- scalar and array properties ----
    // The next sample: nElements elements of the property's type (a scalar property takes
    // exactly one). Not for string properties.
    void SetSample(const void* pValues, size_t nElements);
    // The next sample of a string property (a scalar property takes exactly one element of
    // its extent, that is m_uExtent strings). Strings may not hold NUL.
    void SetStrings(const std::string* pStrings, size_t nStrings);
    // The next sample repeats the previous one; throws before the first sample.
    void SetFromPrevious();
    // Changes the time sampling (an index the archive handed out).
    void SetTimeSampling(uint32_t uTimeSampling);
    uint32_t GetSampleCount() const { return m_uNextSample; }

    // ---- bookkeeping read by the encoders ----
    uint32_t m_uFirstChanged = 0;  // first sample that differs from sample 0 (0: none)
    uint32_t m_uLastChanged = 0;   // last sample that was stored
    bool m_bScalarLike = true;     // every stored sample has one element
    bool m_bHomogenous = true;     // every stored sample has the same element count
    SAbcDigest m_Hash;             // running digest of the sample keys
    // Encoder state: Ogawa child offsets; HDF5 group handles and the last sample's location.
    std::vector<uint64_t> m_vecOgawaChildren;
    int64_t m_nHdf5Group = -1;
    int64_t m_nHdf5SampleGroup = -1;
    std::string m_sHdf5LastSample;
    std::string m_sLastBytes;  // scalar properties: the last stored value (HDF5 repeats it)

private:
    friend class CAbcObject;
    friend class CAbcArchive;
    CAbcProperty(CAbcArchive* pArchive, CAbcObject* pObject, CAbcProperty* pParent, std::string name,
                 EAbcPropertyKind eKind, SAbcDataType type, uint32_t uTimeSampling, CAbcMetaData metaData);
    CAbcProperty& AddChild(const std::string& name, EAbcPropertyKind eKind, SAbcDataType type, uint32_t uTimeSampling,
                           const CAbcMetaData& metaData);
    void StoreSample(const std::string& bytes, uint64_t uElements);

    CAbcArchive* m_pArchive;
    CAbcObject* m_pObject;
    CAbcProperty* m_pParent;  // null for an object's top compound
    std::string m_sName;
    EAbcPropertyKind m_eKind;
    SAbcDataType m_Type;
    uint32_t m_uTimeSampling;
    CAbcMetaData m_MetaData;
    std::vector<std::unique_ptr<CAbcProperty>> m_vecChildren;
    uint32_t m_uNextSample = 0;
    SAbcDigest m_LastKey;
    uint64_t m_uLastElements = 0;

public:
    CAbcObject& GetObject() const { return *m_pObject; }
    CAbcProperty* GetParent() const { return m_pParent; }
};

// One object of the hierarchy: a name unique among its siblings, metadata, a top compound of
// properties and child objects.
class CAbcObject
{
public:
    CAbcObject(const CAbcObject&) = delete;
    CAbcObject& operator=(const CAbcObject&) = delete;
    ~CAbcObject();

    // A new child. The name must be non-empty, hold no "/" and be unused among the children.
    CAbcObject& AddChild(const std::string& name, const CAbcMetaData& metaData = {});
    CAbcObject* FindChild(const std::string& name) const;
    size_t GetChildCount() const { return m_vecChildren.size(); }
    CAbcObject& GetChild(size_t i) const { return *m_vecChildren[i]; }

    const std::string& GetName() const { return m_sName; }
    // "/" for the top object, else the parent's path and the name joined by "/".
    const std::string& GetFullName() const { return m_sFullName; }
    const CAbcMetaData& GetMetaData() const { return m_MetaData; }
    CAbcProperty& GetProperties() { return *m_pProperties; }
    CAbcObject* GetParent() const { return m_pParent; }
    CAbcArchive& GetArchive() const { return *m_pArchive; }

    int64_t m_nHdf5Group = -1;  // encoder state

private:
    friend class CAbcArchive;
    CAbcObject(CAbcArchive* pArchive, CAbcObject* pParent, std::string name, CAbcMetaData metaData);

    CAbcArchive* m_pArchive;
    CAbcObject* m_pParent;
    std::string m_sName;
    std::string m_sFullName;
    CAbcMetaData m_MetaData;
    std::unique_ptr<CAbcProperty> m_pProperties;
    std::vector<std::unique_ptr<CAbcObject>> m_vecChildren;
};

enum class EAbcFormat
{
    Ogawa,
    Hdf5,
};

// A uniform time sampling: samples at start + i × time per cycle.
struct SAbcTimeSampling
{
    double m_dTimePerCycle = 1.0;
    double m_dStartTime = 0.0;
};

class CAbcArchive
{
public:
    // The text written as the archive's "_ai_AlembicVersion" (fixed: no build date).
    static const char* kVersionText;
    // The library version recorded in the file (1.8.10).
    static constexpr int32_t kLibraryVersion = 10810;

    // Creates the file at the path (replacing a file there) and writes its start. Throws
    // CAbcError when the file cannot be created.
    CAbcArchive(const std::string& path, EAbcFormat eFormat, const CAbcMetaData& metaData = {});
    CAbcArchive(const CAbcArchive&) = delete;
    CAbcArchive& operator=(const CAbcArchive&) = delete;
    // Without Close: the file is closed unfinished. Never throws.
    ~CAbcArchive();

    EAbcFormat GetFormat() const { return m_eFormat; }
    const std::string& GetPath() const { return m_sPath; }
    const CAbcMetaData& GetMetaData() const { return m_MetaData; }
    CAbcObject& GetTop() { return *m_pTop; }

    // The index of a time sampling (0 is the default: 1 s per sample from 0); an equal sampling
    // added before keeps its index.
    uint32_t AddTimeSampling(const SAbcTimeSampling& sampling);
    uint32_t GetTimeSamplingCount() const { return static_cast<uint32_t>(m_vecTimeSamplings.size()); }
    const SAbcTimeSampling& GetTimeSampling(uint32_t uIndex) const;
    // The largest sample count of the properties that use each time sampling (a property whose
    // samples are all equal counts 1).
    std::vector<uint32_t> ComputeMaxSamples() const;

    // Runs at Close before anything is written (schemas record their last properties there).
    void AtClose(std::function<void()> fn) { m_vecAtClose.push_back(std::move(fn)); }

    // Writes the headers and finishes the file. Throws CAbcError on a write failure or when
    // called twice.
    void Close();
    bool IsClosed() const { return m_bClosed; }

    CAbcBackend& GetBackend() { return *m_pBackend; }

private:
    friend class CAbcObject;
    friend class CAbcProperty;

    std::string m_sPath;
    EAbcFormat m_eFormat;
    CAbcMetaData m_MetaData;
    std::vector<SAbcTimeSampling> m_vecTimeSamplings;
    std::unique_ptr<CAbcBackend> m_pBackend;
    std::unique_ptr<CAbcObject> m_pTop;
    std::vector<std::function<void()>> m_vecAtClose;
    bool m_bClosed = false;
};

// The encoder behind an archive (AbcOgawa.cpp, AbcHdf5.cpp).
class CAbcBackend
{
public:
    virtual ~CAbcBackend() = default;
    virtual void OnObject(CAbcObject& object) {}
    virtual void OnProperty(CAbcProperty& property) {}
    virtual void OnTimeSampling(uint32_t uIndex, const SAbcTimeSampling& sampling) {}
    // Stores sample uIndex of the property: its bytes (strings NUL-terminated one after the
    // other), its element count and its key.
    virtual void WriteSample(CAbcProperty& property, uint32_t uIndex, const std::string& bytes, uint64_t uElements,
                             const SAbcDigest& key) = 0;
    // Sample uIndex repeats the last stored sample.
    virtual void CopySample(CAbcProperty& property, uint32_t uIndex) = 0;
    // Writes the structure and closes the file.
    virtual void Finish(CAbcArchive& archive) = 0;
    // Closes the file without finishing it; never throws.
    virtual void Abandon() = 0;
};

std::unique_ptr<CAbcBackend> MakeAbcOgawaBackend(const std::string& path);
std::unique_ptr<CAbcBackend> MakeAbcHdf5Backend(const std::string& path);
