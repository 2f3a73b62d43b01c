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
// libhdf5 is loaded on first use: with the libraries it needs (about 36) it would cost every
// start of the program, and only HDF5 archives use it.
struct SHdf5Api
{
    decltype(&::H5open) pH5open;
    decltype(&::H5check_version) pH5check_version;
    decltype(&::H5Aclose) pH5Aclose;
    decltype(&::H5Acreate2) pH5Acreate2;
    decltype(&::H5Adelete) pH5Adelete;
    decltype(&::H5Aexists) pH5Aexists;
    decltype(&::H5Awrite) pH5Awrite;
    decltype(&::H5Dclose) pH5Dclose;
    decltype(&::H5Dcreate2) pH5Dcreate2;
    decltype(&::H5Dget_space) pH5Dget_space;
    decltype(&::H5Dopen2) pH5Dopen2;
    decltype(&::H5Dread) pH5Dread;
    decltype(&::H5Dwrite) pH5Dwrite;
    decltype(&::H5Eset_auto2) pH5Eset_auto2;
    decltype(&::H5Fclose) pH5Fclose;
    decltype(&::H5Fcreate) pH5Fcreate;
    decltype(&::H5Fflush) pH5Fflush;
    decltype(&::H5Fget_access_plist) pH5Fget_access_plist;
    decltype(&::H5Fget_obj_count) pH5Fget_obj_count;
    decltype(&::H5Fget_obj_ids) pH5Fget_obj_ids;
    decltype(&::H5Gclose) pH5Gclose;
    decltype(&::H5Gcreate2) pH5Gcreate2;
    decltype(&::H5Lcreate_hard) pH5Lcreate_hard;
    decltype(&::H5Oclose) pH5Oclose;
    decltype(&::H5Pclose) pH5Pclose;
    decltype(&::H5Pcreate) pH5Pcreate;
    decltype(&::H5Pset_libver_bounds) pH5Pset_libver_bounds;
    decltype(&::H5Pset_link_creation_order) pH5Pset_link_creation_order;
    decltype(&::H5Pset_obj_track_times) pH5Pset_obj_track_times;
    decltype(&::H5Sclose) pH5Sclose;
    decltype(&::H5Screate) pH5Screate;
    decltype(&::H5Screate_simple) pH5Screate_simple;
    decltype(&::H5Sget_simple_extent_npoints) pH5Sget_simple_extent_npoints;
    decltype(&::H5Tclose) pH5Tclose;
    decltype(&::H5Tcopy) pH5Tcopy;
    decltype(&::H5Tset_size) pH5Tset_size;
    const hid_t* pH5P_CLS_FILE_ACCESS_ID_g;
    const hid_t* pH5P_CLS_GROUP_CREATE_ID_g;
    const hid_t* pH5P_CLS_DATASET_CREATE_ID_g;
    const hid_t* pH5T_C_S1_g;
    const hid_t* pH5T_IEEE_F32LE_g;
    const hid_t* pH5T_IEEE_F64LE_g;
    const hid_t* pH5T_STD_I16LE_g;
    const hid_t* pH5T_STD_I32LE_g;
    const hid_t* pH5T_STD_I64LE_g;
    const hid_t* pH5T_STD_I8LE_g;
    const hid_t* pH5T_STD_U16LE_g;
    const hid_t* pH5T_STD_U32LE_g;
    const hid_t* pH5T_STD_U64LE_g;
    const hid_t* pH5T_STD_U8LE_g;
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
    const bool bLoaded = true
        && Load(pLibrary, "H5open", api.pH5open)
        && Load(pLibrary, "H5check_version", api.pH5check_version)
        && Load(pLibrary, "H5Aclose", api.pH5Aclose)
        && Load(pLibrary, "H5Acreate2", api.pH5Acreate2)
        && Load(pLibrary, "H5Adelete", api.pH5Adelete)
        && Load(pLibrary, "H5Aexists", api.pH5Aexists)
        && Load(pLibrary, "H5Awrite", api.pH5Awrite)
        && Load(pLibrary, "H5Dclose", api.pH5Dclose)
        && Load(pLibrary, "H5Dcreate2", api.pH5Dcreate2)
        && Load(pLibrary, "H5Dget_space", api.pH5Dget_space)
        && Load(pLibrary, "H5Dopen2", api.pH5Dopen2)
        && Load(pLibrary, "H5Dread", api.pH5Dread)
        && Load(pLibrary, "H5Dwrite", api.pH5Dwrite)
        && Load(pLibrary, "H5Eset_auto2", api.pH5Eset_auto2)
        && Load(pLibrary, "H5Fclose", api.pH5Fclose)
        && Load(pLibrary, "H5Fcreate", api.pH5Fcreate)
        && Load(pLibrary, "H5Fflush", api.pH5Fflush)
        && Load(pLibrary, "H5Fget_access_plist", api.pH5Fget_access_plist)
        && Load(pLibrary, "H5Fget_obj_count", api.pH5Fget_obj_count)
        && Load(pLibrary, "H5Fget_obj_ids", api.pH5Fget_obj_ids)
        && Load(pLibrary, "H5Gclose", api.pH5Gclose)
        && Load(pLibrary, "H5Gcreate2", api.pH5Gcreate2)
        && Load(pLibrary, "H5Lcreate_hard", api.pH5Lcreate_hard)
        && Load(pLibrary, "H5Oclose", api.pH5Oclose)
        && Load(pLibrary, "H5Pclose", api.pH5Pclose)
        && Load(pLibrary, "H5Pcreate", api.pH5Pcreate)
        && Load(pLibrary, "H5Pset_libver_bounds", api.pH5Pset_libver_bounds)
        && Load(pLibrary, "H5Pset_link_creation_order", api.pH5Pset_link_creation_order)
        && Load(pLibrary, "H5Pset_obj_track_times", api.pH5Pset_obj_track_times)
        && Load(pLibrary, "H5Sclose", api.pH5Sclose)
        && Load(pLibrary, "H5Screate", api.pH5Screate)
        && Load(pLibrary, "H5Screate_simple", api.pH5Screate_simple)
        && Load(pLibrary, "H5Sget_simple_extent_npoints", api.pH5Sget_simple_extent_npoints)
        && Load(pLibrary, "H5Tclose", api.pH5Tclose)
        && Load(pLibrary, "H5Tcopy", api.pH5Tcopy)
        && Load(pLibrary, "H5Tset_size", api.pH5Tset_size)
        && Load(pLibrary, "H5P_CLS_FILE_ACCESS_ID_g", api.pH5P_CLS_FILE_ACCESS_ID_g)
        && Load(pLibrary, "H5P_CLS_GROUP_CREATE_ID_g", api.pH5P_CLS_GROUP_CREATE_ID_g)
        && Load(pLibrary, "H5P_CLS_DATASET_CREATE_ID_g", api.pH5P_CLS_DATASET_CREATE_ID_g)
        && Load(pLibrary, "H5T_C_S1_g", api.pH5T_C_S1_g)
        && Load(pLibrary, "H5T_IEEE_F32LE_g", api.pH5T_IEEE_F32LE_g)
        && Load(pLibrary, "H5T_IEEE_F64LE_g", api.pH5T_IEEE_F64LE_g)
        && Load(pLibrary, "H5T_STD_I16LE_g", api.pH5T_STD_I16LE_g)
        && Load(pLibrary, "H5T_STD_I32LE_g", api.pH5T_STD_I32LE_g)
        && Load(pLibrary, "H5T_STD_I64LE_g", api.pH5T_STD_I64LE_g)
        && Load(pLibrary, "H5T_STD_I8LE_g", api.pH5T_STD_I8LE_g)
        && Load(pLibrary, "H5T_STD_U16LE_g", api.pH5T_STD_U16LE_g)
        && Load(pLibrary, "H5T_STD_U32LE_g", api.pH5T_STD_U32LE_g)
        && Load(pLibrary, "H5T_STD_U64LE_g", api.pH5T_STD_U64LE_g)
        && Load(pLibrary, "H5T_STD_U8LE_g", api.pH5T_STD_U8LE_g);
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

}  // namespace

// Every call and predefined id below goes through the loaded library.
#define H5open (Hdf5().pH5open)
#define H5check_version (Hdf5().pH5check_version)
#define H5Aclose (Hdf5().pH5Aclose)
#define H5Acreate2 (Hdf5().pH5Acreate2)
#define H5Adelete (Hdf5().pH5Adelete)
#define H5Aexists (Hdf5().pH5Aexists)
#define H5Awrite (Hdf5().pH5Awrite)
#define H5Dclose (Hdf5().pH5Dclose)
#define H5Dcreate2 (Hdf5().pH5Dcreate2)
#define H5Dget_space (Hdf5().pH5Dget_space)
#define H5Dopen2 (Hdf5().pH5Dopen2)
#define H5Dread (Hdf5().pH5Dread)
#define H5Dwrite (Hdf5().pH5Dwrite)
#define H5Eset_auto2 (Hdf5().pH5Eset_auto2)
#define H5Fclose (Hdf5().pH5Fclose)
#define H5Fcreate (Hdf5().pH5Fcreate)
#define H5Fflush (Hdf5().pH5Fflush)
#define H5Fget_access_plist (Hdf5().pH5Fget_access_plist)
#define H5Fget_obj_count (Hdf5().pH5Fget_obj_count)
#define H5Fget_obj_ids (Hdf5().pH5Fget_obj_ids)
#define H5Gclose (Hdf5().pH5Gclose)
#define H5Gcreate2 (Hdf5().pH5Gcreate2)
#define H5Lcreate_hard (Hdf5().pH5Lcreate_hard)
#define H5Oclose (Hdf5().pH5Oclose)
#define H5Pclose (Hdf5().pH5Pclose)
#define H5Pcreate (Hdf5().pH5Pcreate)
#define H5Pset_libver_bounds (Hdf5().pH5Pset_libver_bounds)
#define H5Pset_link_creation_order (Hdf5().pH5Pset_link_creation_order)
#define H5Pset_obj_track_times (Hdf5().pH5Pset_obj_track_times)
#define H5Sclose (Hdf5().pH5Sclose)
#define H5Screate (Hdf5().pH5Screate)
#define H5Screate_simple (Hdf5().pH5Screate_simple)
#define H5Sget_simple_extent_npoints (Hdf5().pH5Sget_simple_extent_npoints)
#define H5Tclose (Hdf5().pH5Tclose)
#define H5Tcopy (Hdf5().pH5Tcopy)
#define H5Tset_size (Hdf5().pH5Tset_size)
#define H5P_CLS_FILE_ACCESS_ID_g (*Hdf5().pH5P_CLS_FILE_ACCESS_ID_g)
#define H5P_CLS_GROUP_CREATE_ID_g (*Hdf5().pH5P_CLS_GROUP_CREATE_ID_g)
#define H5P_CLS_DATASET_CREATE_ID_g (*Hdf5().pH5P_CLS_DATASET_CREATE_ID_g)
#define H5T_C_S1_g (*Hdf5().pH5T_C_S1_g)
#define H5T_IEEE_F32LE_g (*Hdf5().pH5T_IEEE_F32LE_g)
#define H5T_IEEE_F64LE_g (*Hdf5().pH5T_IEEE_F64LE_g)
#define H5T_STD_I16LE_g (*Hdf5().pH5T_STD_I16LE_g)
#define H5T_STD_I32LE_g (*Hdf5().pH5T_STD_I32LE_g)
#define H5T_STD_I64LE_g (*Hdf5().pH5T_STD_I64LE_g)
#define H5T_STD_I8LE_g (*Hdf5().pH5T_STD_I8LE_g)
#define H5T_STD_U16LE_g (*Hdf5().pH5T_STD_U16LE_g)
#define H5T_STD_U32LE_g (*Hdf5().pH5T_STD_U32LE_g)
#define H5T_STD_U64LE_g (*Hdf5().pH5T_STD_U64LE_g)
#define H5T_STD_U8LE_g (*Hdf5().pH5T_STD_U8LE_g)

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

hid_t FileType(EAbcPod ePod)
{
    switch (ePod)
    {
    case EAbcPod::Bool:
    case EAbcPod::Uint8: return H5T_STD_U8LE;
    case EAbcPod::Int8: return H5T_STD_I8LE;
    case EAbcPod::Uint16: return H5T_STD_U16LE;
    case EAbcPod::Int16: return H5T_STD_I16LE;
    case EAbcPod::Uint32: return H5T_STD_U32LE;
    case EAbcPod::Int32: return H5T_STD_I32LE;
    case EAbcPod::Uint64: return H5T_STD_U64LE;
    case EAbcPod::Int64: return H5T_STD_I64LE;
    case EAbcPod::Float16: return H5T_STD_U16LE;
    case EAbcPod::Float32: return H5T_IEEE_F32LE;
    case EAbcPod::Float64: return H5T_IEEE_F64LE;
    case EAbcPod::String: return H5T_STD_I8LE;
    }
    return H5T_STD_U8LE;
}

// Little-endian file types and native types agree on this machine (the archive is little-endian).
hid_t MemoryType(EAbcPod ePod)
{
    return FileType(ePod);
}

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
        const hid_t fileType = FileType(type.m_ePod);
        SHandle dataset(CheckId(H5Dcreate2(group, name.c_str(), fileType, space.m_id, H5P_DEFAULT, m_datasetPlist,
                                           H5P_DEFAULT),
                                "dataset " + name),
                        H5Dclose);
        if (nValues > 0)
            Check(H5Dwrite(dataset.m_id, MemoryType(type.m_ePod), H5S_ALL, H5S_ALL, H5P_DEFAULT, bytes.data()),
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
        WriteAttribute(group, name, FileType(type.m_ePod), type.m_uExtent, bytes.data(), type.m_uExtent == 1);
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
    uint64_t m_uLastDims = 0;
};
}  // namespace

std::unique_ptr<CAbcBackend> MakeAbcHdf5Backend(const std::string& path)
{
    return std::make_unique<CHdf5Backend>(path);
}
