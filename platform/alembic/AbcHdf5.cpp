// The HDF5 encoder, through libhdf5. Layout:
//   file attributes "abc_version" (int32 -8), "abc_release_version" (int32), "abc_max_samples"
//   (int64 per time sampling) and per added time sampling i: "i.ttpc" (float64) and "i.time"
//   (float64 start times);
//   group "ABC" for the top object; an object is a group named after it inside its parent's
//   group, with the attributes ".prop.info" and ".prop.meta" (its metadata) and, once it has
//   properties, the group ".prop" for its top compound; a compound property is a group named
//   after it inside its compound's group; every property has "<name>.info" (uint32 words:
//   type, POD, extent and flags; the sample count; first and last changed sample; the time
//   sampling) and "<name>.meta" attributes on its compound's group.
//   Array sample 0 is the dataset "<name>.smp0" in the compound's group, sample i > 0 the
//   dataset "%04d" of i in the group "<name>.smpi"; each dataset has a "key" attribute (16
//   bytes); string samples are int8 datasets of NUL-terminated strings with a "<sample>.dims"
//   attribute. Scalar samples are attributes of the same names. Repeated samples are hard links.
// Times are not recorded in object headers, so equal archives are equal files.
#include <cstdio>
#include <cstring>
#include <string>

#include <hdf5.h>

#include "platform/alembic/AbcArchive.h"

#include <dlfcn.h>

namespace
{
// The calls and predefined ids of libhdf5 that the encoder uses.
#define SYLVA_HDF5_CALLS(X) \
    X(H5open) X(H5check_version) X(H5Aclose) X(H5Acreate2) X(H5Adelete) X(H5Aexists) X(H5Awrite) \
    X(H5Dclose) X(H5Dcreate2) X(H5Dget_space) X(H5Dopen2) X(H5Dread) X(H5Dwrite) X(H5Eset_auto2) \
    X(H5Fclose) X(H5Fcreate) X(H5Fflush) X(H5Fget_access_plist) X(H5Fget_obj_count) \
    X(H5Fget_obj_ids) X(H5Gclose) X(H5Gcreate2) X(H5Lcreate_hard) X(H5Oclose) X(H5Pclose) \
    X(H5Pcreate) X(H5Pset_libver_bounds) X(H5Pset_link_creation_order) X(H5Pset_obj_track_times) \
    X(H5Sclose) X(H5Screate) X(H5Screate_simple) X(H5Sget_simple_extent_npoints) X(H5Tclose) \
    X(H5Tcopy) X(H5Tset_fields) X(H5Tset_offset) X(H5Tset_pad) X(H5Tset_precision) X(H5Tset_sign) X(H5Tset_size)
#define SYLVA_HDF5_IDS(X) \
    X(H5P_CLS_FILE_ACCESS_ID_g) X(H5P_CLS_GROUP_CREATE_ID_g) X(H5P_CLS_DATASET_CREATE_ID_g) \
    X(H5T_C_S1_g) X(H5T_IEEE_F32LE_g) X(H5T_IEEE_F64LE_g) X(H5T_STD_I16LE_g) X(H5T_STD_I32LE_g) \
    X(H5T_STD_I64LE_g) X(H5T_STD_I8LE_g) X(H5T_STD_U16LE_g) X(H5T_STD_U32LE_g) X(H5T_STD_U64LE_g) \
    X(H5T_STD_U8LE_g)

// libhdf5 is loaded on first use: with the libraries it needs (about 36) it would cost every
// start of the program, and only HDF5 archives use it.
struct SHdf5Api
{
#define SYLVA_HDF5_CALL_MEMBER(name) decltype(&::name) p##name;
#define SYLVA_HDF5_ID_MEMBER(name) const hid_t* p##name;
    SYLVA_HDF5_CALLS(SYLVA_HDF5_CALL_MEMBER)
    SYLVA_HDF5_IDS(SYLVA_HDF5_ID_MEMBER)
#undef SYLVA_HDF5_CALL_MEMBER
#undef SYLVA_HDF5_ID_MEMBER
};

template <typename T>
bool Load(void* pLibrary, const char* pszName, T& out)
{
    out = reinterpret_cast<T>(dlsym(pLibrary, pszName));
    return out != nullptr;
}

const SHdf5Api* LoadHdf5()
{
    void* pLibrary = dlopen(SYLVA_HDF5_LIBRARY, RTLD_LAZY | RTLD_LOCAL);
    if (pLibrary == nullptr)
        return nullptr;
    static SHdf5Api api;
#define SYLVA_HDF5_LOAD(name) &&Load(pLibrary, #name, api.p##name)
    const bool bLoaded = true SYLVA_HDF5_CALLS(SYLVA_HDF5_LOAD) SYLVA_HDF5_IDS(SYLVA_HDF5_LOAD);
#undef SYLVA_HDF5_LOAD
    return bLoaded ? &api : nullptr;
}

// The loaded library; throws when it cannot be loaded.
const SHdf5Api& Hdf5()
{
    static const SHdf5Api* const s_pApi = LoadHdf5();
    if (s_pApi == nullptr)
        throw CAbcError(std::string("HDF5: the library ") + SYLVA_HDF5_LIBRARY + " cannot be loaded");
    return *s_pApi;
}

// A call of the loaded library, and a predefined id read from it. The code below names them as
// the library does: an object of the same name hides the library's declaration there, and, not
// being a function, keeps argument-dependent lookup from finding that declaration again.
template <typename T, T SHdf5Api::*pMember>
struct SHdf5Call
{
    template <typename... TArgs>
    auto operator()(TArgs... args) const
    {
        return (Hdf5().*pMember)(args...);
    }
    // As a function pointer (a handle's close function).
    operator T() const { return Hdf5().*pMember; }
};

struct SHdf5Id
{
    const hid_t* SHdf5Api::*pMember;
    operator hid_t() const { return *(Hdf5().*pMember); }
};

#define SYLVA_HDF5_CALL_OBJECT(name) constexpr SHdf5Call<decltype(&::name), &SHdf5Api::p##name> name{};
#define SYLVA_HDF5_ID_OBJECT(name) constexpr SHdf5Id name{&SHdf5Api::p##name};
SYLVA_HDF5_CALLS(SYLVA_HDF5_CALL_OBJECT)
SYLVA_HDF5_IDS(SYLVA_HDF5_ID_OBJECT)
#undef SYLVA_HDF5_CALL_OBJECT
#undef SYLVA_HDF5_ID_OBJECT

}  // namespace

namespace
{
constexpr int32_t kHdf5FileVersion = -8;

void Check(herr_t status, const std::string& what)
{
    if (status < 0)
        throw CAbcError("HDF5: " + what);
}

hid_t CheckId(hid_t id, const std::string& what)
{
    if (id < 0)
        throw CAbcError("HDF5: " + what);
    return id;
}

struct SHandle
{
    hid_t m_id;
    herr_t (*m_pClose)(hid_t);
    SHandle(hid_t id, herr_t (*pClose)(hid_t)) : m_id(id), m_pClose(pClose) {}
    ~SHandle()
    {
        if (m_id >= 0)
            m_pClose(m_id);
    }
    SHandle(const SHandle&) = delete;
    SHandle& operator=(const SHandle&) = delete;
};

// The two types the archive's readers expect in a form of their own: a bool is an unsigned
// 8-bit integer of 1-bit precision (offset 0, zero padding), a half a 16-bit float with the
// sign at bit 15, a 5-bit exponent at bit 10 and a 10-bit mantissa at bit 0, made from the
// 32-bit float type (whose exponent bias it keeps). Made once per archive.
struct SAbcFileTypes
{
    hid_t m_bool = -1;
    hid_t m_half = -1;

    void Make()
    {
        m_bool = CheckId(H5Tcopy(H5T_STD_U8LE), "bool type");
        Check(H5Tset_size(m_bool, 1), "bool type");
        Check(H5Tset_precision(m_bool, 1), "bool type");
        Check(H5Tset_sign(m_bool, H5T_SGN_NONE), "bool type");
        Check(H5Tset_offset(m_bool, 0), "bool type");
        Check(H5Tset_pad(m_bool, H5T_PAD_ZERO, H5T_PAD_ZERO), "bool type");
        m_half = CheckId(H5Tcopy(H5T_IEEE_F32LE), "half type");
        Check(H5Tset_fields(m_half, 15, 10, 5, 0, 10), "half type");
        Check(H5Tset_size(m_half, 2), "half type");
    }
    void Close()
    {
        for (hid_t* p : {&m_bool, &m_half})
        {
            if (*p >= 0)
                H5Tclose(*p);
            *p = -1;
        }
    }
    hid_t Of(EAbcPod ePod) const
    {
        switch (ePod)
        {
        case EAbcPod::Bool: return m_bool;
        case EAbcPod::Uint8: return H5T_STD_U8LE;
        case EAbcPod::Int8: return H5T_STD_I8LE;
        case EAbcPod::Uint16: return H5T_STD_U16LE;
        case EAbcPod::Int16: return H5T_STD_I16LE;
        case EAbcPod::Uint32: return H5T_STD_U32LE;
        case EAbcPod::Int32: return H5T_STD_I32LE;
        case EAbcPod::Uint64: return H5T_STD_U64LE;
        case EAbcPod::Int64: return H5T_STD_I64LE;
        case EAbcPod::Float16: return m_half;
        case EAbcPod::Float32: return H5T_IEEE_F32LE;
        case EAbcPod::Float64: return H5T_IEEE_F64LE;
        case EAbcPod::String: return H5T_STD_I8LE;
        }
        return H5T_STD_U8LE;
    }
};

void WriteAttribute(hid_t parent, const std::string& name, hid_t type, size_t nCount, const void* pData,
                    bool bScalar = false)
{
    const hsize_t dims[1] = {static_cast<hsize_t>(nCount)};
    SHandle space(CheckId(bScalar ? H5Screate(H5S_SCALAR) : H5Screate_simple(1, dims, nullptr), "dataspace"), H5Sclose);
    if (H5Aexists(parent, name.c_str()) > 0)
        Check(H5Adelete(parent, name.c_str()), "attribute " + name);
    SHandle attr(CheckId(H5Acreate2(parent, name.c_str(), type, space.m_id, H5P_DEFAULT, H5P_DEFAULT), "attribute " + name),
                 H5Aclose);
    Check(H5Awrite(attr.m_id, type, pData), "attribute " + name);
}

void WriteStringAttribute(hid_t parent, const std::string& name, const std::string& text)
{
    SHandle type(CheckId(H5Tcopy(H5T_C_S1), "string type"), H5Tclose);
    Check(H5Tset_size(type.m_id, text.empty() ? 1 : text.size()), "string type");
    const char zero = 0;
    WriteAttribute(parent, name, type.m_id, 1, text.empty() ? &zero : text.data(), true);
}

void WriteMetaData(hid_t parent, const std::string& name, const CAbcMetaData& metaData)
{
    const std::string text = metaData.Serialize();
    if (!text.empty())
        WriteStringAttribute(parent, name, text);
}

std::string SampleName(const std::string& property, uint32_t uIndex)
{
    if (uIndex == 0)
        return property + ".smp0";
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%04u", uIndex);
    return buffer;
}

class CHdf5Backend : public CAbcBackend
{
public:
    explicit CHdf5Backend(const std::string& path) : m_sPath(path)
    {
        // No error stack printed on standard error: failures come back as exceptions.
        H5Eset_auto2(H5E_DEFAULT, nullptr, nullptr);
        SHandle fapl(CheckId(H5Pcreate(H5P_FILE_ACCESS), "file access"), H5Pclose);
        Check(H5Pset_libver_bounds(fapl.m_id, H5F_LIBVER_EARLIEST, H5F_LIBVER_LATEST), "file access");
        m_file = H5Fcreate(path.c_str(), H5F_ACC_TRUNC, H5P_DEFAULT, fapl.m_id);
        if (m_file < 0)
            throw CAbcError("cannot create " + path);
        m_groupPlist = CheckId(H5Pcreate(H5P_GROUP_CREATE), "group list");
        Check(H5Pset_link_creation_order(m_groupPlist, H5P_CRT_ORDER_TRACKED | H5P_CRT_ORDER_INDEXED), "group list");
        Check(H5Pset_obj_track_times(m_groupPlist, 0), "group list");
        m_datasetPlist = CheckId(H5Pcreate(H5P_DATASET_CREATE), "dataset list");
        Check(H5Pset_obj_track_times(m_datasetPlist, 0), "dataset list");
        m_types.Make();
        WriteAttribute(m_file, "abc_version", H5T_STD_I32LE, 1, &kHdf5FileVersion);
        WriteAttribute(m_file, "abc_release_version", H5T_STD_I32LE, 1, &CAbcArchive::kLibraryVersion);
    }
    ~CHdf5Backend() override { Abandon(); }

    void OnObject(CAbcObject& object) override
    {
        const hid_t parent = object.GetParent() != nullptr ? object.GetParent()->m_nHdf5Group : m_file;
        object.m_nHdf5Group = MakeGroup(parent, object.GetName());
        const uint32_t uInfo = 0;
        WriteAttribute(object.m_nHdf5Group, ".prop.info", H5T_STD_U32LE, 1, &uInfo);
        WriteMetaData(object.m_nHdf5Group, ".prop.meta", object.GetMetaData());
    }

    void OnProperty(CAbcProperty& property) override
    {
        CAbcProperty* pParent = property.GetParent();
        if (pParent != nullptr && pParent->m_nHdf5Group < 0)
        {
            // An object's top compound is made when its first property is.
            const hid_t objectGroup = pParent->GetObject().m_nHdf5Group;
            pParent->m_nHdf5Group = MakeGroup(objectGroup, pParent->GetName());
        }
        if (property.GetKind() == EAbcPropertyKind::Compound && pParent != nullptr)
            property.m_nHdf5Group = MakeGroup(pParent->m_nHdf5Group, property.GetName());
    }

    void OnTimeSampling(uint32_t uIndex, const SAbcTimeSampling& sampling) override
    {
        const std::string name = std::to_string(uIndex);
        WriteAttribute(m_file, name + ".ttpc", H5T_IEEE_F64LE, 1, &sampling.m_dTimePerCycle, true);
        WriteAttribute(m_file, name + ".time", H5T_IEEE_F64LE, 1, &sampling.m_dStartTime);
    }

    void WriteSample(CAbcProperty& property, uint32_t uIndex, const std::string& bytes, uint64_t uElements,
                     const SAbcDigest& key) override
    {
        const hid_t group = SampleGroup(property, uIndex);
        const std::string name = SampleName(property.GetName(), uIndex);
        const SAbcDataType& type = property.GetDataType();
        if (property.GetKind() == EAbcPropertyKind::Scalar)
        {
            WriteScalar(group, name, property, bytes);
            return;
        }
        const bool bString = type.m_ePod == EAbcPod::String;
        if (bString)
        {
            const uint32_t uDims = static_cast<uint32_t>(uElements);
            WriteAttribute(group, name + ".dims", H5T_STD_U32LE, 1, &uDims);
        }
        const size_t nValues = bString ? bytes.size() : static_cast<size_t>(uElements) * type.m_uExtent;
        const hsize_t dims[1] = {static_cast<hsize_t>(nValues)};
        SHandle space(CheckId(nValues > 0 ? H5Screate_simple(1, dims, nullptr) : H5Screate(H5S_NULL), "dataspace"),
                      H5Sclose);
        // Little-endian file types and native types agree on this machine (the archive is
        // little-endian), so the bytes are written as they are.
        const hid_t fileType = m_types.Of(type.m_ePod);
        SHandle dataset(CheckId(H5Dcreate2(group, name.c_str(), fileType, space.m_id, H5P_DEFAULT, m_datasetPlist,
                                           H5P_DEFAULT),
                                "dataset " + name),
                        H5Dclose);
        if (nValues > 0)
            Check(H5Dwrite(dataset.m_id, fileType, H5S_ALL, H5S_ALL, H5P_DEFAULT, bytes.data()),
                  "dataset " + name);
        WriteAttribute(dataset.m_id, "key", H5T_STD_U8LE, 16, key.m_auWords);
        property.m_sHdf5LastSample = GroupPath(property, uIndex) + "/" + name;
        m_uLastDims = uElements;
    }

    void CopySample(CAbcProperty& property, uint32_t uIndex) override
    {
        const hid_t group = SampleGroup(property, uIndex);
        const std::string name = SampleName(property.GetName(), uIndex);
        if (property.GetKind() == EAbcPropertyKind::Scalar)
        {
            WriteScalar(group, name, property, property.m_sLastBytes);
            return;
        }
        if (property.m_sHdf5LastSample.empty())
            throw CAbcError("property \"" + property.GetName() + "\" has no sample to repeat");
        Check(H5Lcreate_hard(m_file, property.m_sHdf5LastSample.c_str(), group, name.c_str(), H5P_DEFAULT, H5P_DEFAULT),
              "link " + name);
        if (property.GetDataType().m_ePod == EAbcPod::String)
        {
            // The dimensions of the repeated sample.
            SHandle dataset(CheckId(H5Dopen2(m_file, property.m_sHdf5LastSample.c_str(), H5P_DEFAULT), "dataset"),
                            H5Dclose);
            const uint32_t uDims = static_cast<uint32_t>(CountStrings(dataset.m_id));
            WriteAttribute(group, name + ".dims", H5T_STD_U32LE, 1, &uDims);
        }
    }

    void Finish(CAbcArchive& archive) override
    {
        try
        {
            WriteHeaders(archive.GetTop());
            const std::vector<uint32_t> maxSamples = archive.ComputeMaxSamples();
            std::vector<int64_t> values(maxSamples.begin(), maxSamples.end());
            WriteAttribute(m_file, "abc_max_samples", H5T_STD_I64LE, values.size(), values.data());
            CloseHandles(archive.GetTop());
            Check(H5Fflush(m_file, H5F_SCOPE_GLOBAL), "flush");
            const herr_t status = H5Fclose(m_file);
            m_file = -1;
            Check(status, "close " + m_sPath);
            ClosePlists();
        }
        catch (...)
        {
            Abandon();
            throw;
        }
    }

    void Abandon() override
    {
        ClosePlists();
        if (m_file >= 0)
        {
            // Closes every group and dataset still open with the file.
            hid_t fapl = H5Fget_access_plist(m_file);
            if (fapl >= 0)
                H5Pclose(fapl);
            const ssize_t nOpen = H5Fget_obj_count(m_file, H5F_OBJ_ALL | H5F_OBJ_LOCAL);
            if (nOpen > 0)
            {
                std::vector<hid_t> ids(static_cast<size_t>(nOpen));
                const ssize_t nGot = H5Fget_obj_ids(m_file, H5F_OBJ_GROUP | H5F_OBJ_DATASET | H5F_OBJ_LOCAL,
                                                    ids.size(), ids.data());
                for (ssize_t i = 0; i < nGot; ++i)
                    H5Oclose(ids[static_cast<size_t>(i)]);
            }
            H5Fclose(m_file);
            m_file = -1;
        }
    }

private:
    hid_t MakeGroup(hid_t parent, const std::string& name)
    {
        return CheckId(H5Gcreate2(parent, name.c_str(), H5P_DEFAULT, m_groupPlist, H5P_DEFAULT), "group " + name);
    }

    hid_t SampleGroup(CAbcProperty& property, uint32_t uIndex)
    {
        CAbcProperty* pParent = property.GetParent();
        if (uIndex == 0)
            return pParent->m_nHdf5Group;
        if (property.m_nHdf5SampleGroup < 0)
            property.m_nHdf5SampleGroup = MakeGroup(pParent->m_nHdf5Group, property.GetName() + ".smpi");
        return property.m_nHdf5SampleGroup;
    }

    std::string GroupPath(const CAbcProperty& property, uint32_t uIndex) const
    {
        std::string path;
        const CAbcProperty* pCompound = property.GetParent();
        for (const CAbcProperty* p = pCompound; p != nullptr; p = p->GetParent())
            path = "/" + p->GetName() + path;
        for (const CAbcObject* pObject = &property.GetObject(); pObject != nullptr; pObject = pObject->GetParent())
            path = "/" + pObject->GetName() + path;
        if (uIndex > 0)
            path += "/" + property.GetName() + ".smpi";
        return path;
    }

    static size_t CountStrings(hid_t dataset)
    {
        SHandle space(H5Dget_space(dataset), H5Sclose);
        const hssize_t n = space.m_id >= 0 ? H5Sget_simple_extent_npoints(space.m_id) : 0;
        if (n <= 0)
            return 0;
        std::vector<char> chars(static_cast<size_t>(n));
        if (H5Dread(dataset, H5T_STD_I8LE, H5S_ALL, H5S_ALL, H5P_DEFAULT, chars.data()) < 0)
            return 0;
        size_t nStrings = 0;
        for (char c : chars)
            nStrings += c == 0 ? 1 : 0;
        return nStrings;
    }

    void WriteScalar(hid_t group, const std::string& name, const CAbcProperty& property, const std::string& bytes)
    {
        const SAbcDataType& type = property.GetDataType();
        if (type.m_ePod == EAbcPod::String)
        {
            if (type.m_uExtent == 1)
            {
                WriteStringAttribute(group, name, bytes.empty() ? std::string() : bytes.substr(0, bytes.size() - 1));
            }
            else
            {
                const std::vector<char> chars(bytes.begin(), bytes.end());
                WriteAttribute(group, name, H5T_STD_I8LE, chars.size(), chars.data());
            }
            return;
        }
        WriteAttribute(group, name, m_types.Of(type.m_ePod), type.m_uExtent, bytes.data(), type.m_uExtent == 1);
    }

    static std::vector<uint32_t> InfoWords(const CAbcProperty& property)
    {
        std::vector<uint32_t> info(1, 0);
        if (property.GetKind() == EAbcPropertyKind::Compound)
            return info;
        info[0] |= property.GetKind() == EAbcPropertyKind::Scalar ? 1u : 2u;
        if (property.GetKind() == EAbcPropertyKind::Array && property.m_bScalarLike)
            info[0] |= 1u;
        info[0] |= (static_cast<uint32_t>(property.GetDataType().m_ePod) << 2) & 0x3C;
        const uint32_t uSamples = property.GetSampleCount();
        const uint32_t uFirst = property.m_uFirstChanged;
        const uint32_t uLast = property.m_uLastChanged;
        const uint32_t uTimeSampling = property.GetTimeSampling();
        if (uTimeSampling != 0)
            info[0] |= 0x40;
        if (uFirst == 1 && uLast + 1 == uSamples)
            info[0] |= 0x80;
        info[0] |= (static_cast<uint32_t>(property.GetDataType().m_uExtent) << 8) & 0xFF00;
        if (uSamples > 1)
        {
            info.push_back(uSamples);
            if (uFirst > 1 || (uLast != 0 && uLast + 1 != uSamples))
            {
                info.push_back(uFirst);
                info.push_back(uLast);
            }
        }
        if (uTimeSampling != 0)
            info.push_back(uTimeSampling);
        return info;
    }

    void WriteHeaders(CAbcProperty& compound)
    {
        for (size_t i = 0; i < compound.GetChildCount(); ++i)
        {
            CAbcProperty& child = compound.GetChild(i);
            const std::vector<uint32_t> info = InfoWords(child);
            WriteAttribute(compound.m_nHdf5Group, child.GetName() + ".info", H5T_STD_U32LE, info.size(), info.data());
            WriteMetaData(compound.m_nHdf5Group, child.GetName() + ".meta", child.GetMetaData());
            if (child.GetKind() == EAbcPropertyKind::Compound)
                WriteHeaders(child);
        }
    }

    void WriteHeaders(CAbcObject& object)
    {
        if (object.GetProperties().m_nHdf5Group >= 0)
            WriteHeaders(object.GetProperties());
        for (size_t i = 0; i < object.GetChildCount(); ++i)
            WriteHeaders(object.GetChild(i));
    }

    static void CloseHandles(CAbcProperty& property)
    {
        for (size_t i = 0; i < property.GetChildCount(); ++i)
            CloseHandles(property.GetChild(i));
        if (property.m_nHdf5SampleGroup >= 0)
            H5Gclose(property.m_nHdf5SampleGroup);
        if (property.m_nHdf5Group >= 0)
            H5Gclose(property.m_nHdf5Group);
        property.m_nHdf5SampleGroup = property.m_nHdf5Group = -1;
    }

    static void CloseHandles(CAbcObject& object)
    {
        CloseHandles(object.GetProperties());
        for (size_t i = 0; i < object.GetChildCount(); ++i)
            CloseHandles(object.GetChild(i));
        if (object.m_nHdf5Group >= 0)
            H5Gclose(object.m_nHdf5Group);
        object.m_nHdf5Group = -1;
    }

    void ClosePlists()
    {
        m_types.Close();
        if (m_groupPlist >= 0)
            H5Pclose(m_groupPlist);
        if (m_datasetPlist >= 0)
            H5Pclose(m_datasetPlist);
        m_groupPlist = m_datasetPlist = -1;
    }

    std::string m_sPath;
    hid_t m_file = -1;
    hid_t m_groupPlist = -1;
    hid_t m_datasetPlist = -1;
    SAbcFileTypes m_types;
    uint64_t m_uLastDims = 0;
};
}  // namespace

std::unique_ptr<CAbcBackend> MakeAbcHdf5Backend(const std::string& path)
{
    return std::make_unique<CHdf5Backend>(path);
}
