#include "cable/win32/dxgi_duplication.h"

#include <windows.h>
#include <d3d11.h>
#include <dxgi1_2.h>

#include "support/clock.h"
#include "support/win32/optional_export.h"
#include "support/win32/scoped_objects.h"

// The seam names Windows' results by their values.
static_assert(DxgiErrorInvalidCall == uint32_t(DXGI_ERROR_INVALID_CALL), "");
static_assert(DxgiErrorUnsupported == uint32_t(DXGI_ERROR_UNSUPPORTED), "");
static_assert(DxgiErrorNotCurrentlyAvailable == uint32_t(DXGI_ERROR_NOT_CURRENTLY_AVAILABLE), "");
static_assert(DxgiErrorAccessLost == uint32_t(DXGI_ERROR_ACCESS_LOST), "");
static_assert(DxgiErrorWaitTimeout == uint32_t(DXGI_ERROR_WAIT_TIMEOUT), "");
static_assert(DxgiErrorSessionDisconnected == uint32_t(DXGI_ERROR_SESSION_DISCONNECTED), "");
static_assert(ResultNotImplemented == uint32_t(E_NOTIMPL), "");
static_assert(ResultFailed == uint32_t(E_FAIL), "");
static_assert(ResultAccessDenied == uint32_t(E_ACCESSDENIED), "");
static_assert(ResultInvalidArgument == uint32_t(E_INVALIDARG), "");
static_assert(DxgiFormatB8G8R8A8Unorm == uint32_t(DXGI_FORMAT_B8G8R8A8_UNORM), "");
static_assert(DxgiFormatR10G10B10A2Unorm == uint32_t(DXGI_FORMAT_R10G10B10A2_UNORM), "");
static_assert(DxgiFormatR16G16B16A16Float == uint32_t(DXGI_FORMAT_R16G16B16A16_FLOAT), "");
static_assert(DxgiRotationIdentity == uint32_t(DXGI_MODE_ROTATION_IDENTITY) && DxgiRotation270 == uint32_t(DXGI_MODE_ROTATION_ROTATE270),
              "");

namespace {

typedef HRESULT(WINAPI* CreateFactoryFunction)(REFIID, void**);

bool IsPrimary(IDXGIOutput* output)
{
    DXGI_OUTPUT_DESC desc;
    return output->GetDesc(&desc) == S_OK && desc.AttachedToDesktop && desc.DesktopCoordinates.left == 0 &&
           desc.DesktopCoordinates.top == 0;
}

// The output whose desktop starts at (0, 0) is the primary screen; with it,
// the adapter it belongs to, on which the device must be made (E_INVALIDARG
// otherwise, as on a laptop with two graphics chips).
bool FindPrimaryOutput(IDXGIFactory1* factory, ScopedCom<IDXGIAdapter1>* adapter, ScopedCom<IDXGIOutput1>* primary)
{
    for (UINT a = 0; factory->EnumAdapters1(a, adapter->Out()) == S_OK; ++a) {
        ScopedCom<IDXGIOutput> output;
        for (UINT o = 0; (*adapter)->EnumOutputs(o, output.Out()) == S_OK; ++o) {
            if (!IsPrimary(output.Get()))
                continue;
            output->QueryInterface(__uuidof(IDXGIOutput1), reinterpret_cast<void**>(primary->Out()));
            if (primary->Get() != nullptr)
                return true;
        }
    }
    return false;
}

DuplicateFailure Failed(HRESULT result, const char* call)
{
    return {uint32_t(result), call};
}

// Released in the reverse of this order: the frame, the texture and the
// duplication before the device that made them, the libraries last
// (ReleaseDevice in the destructor keeps that order whatever the members').
struct DxgiDuplication final : DuplicationSeam {
    ScopedLibrary dxgi{LoadLibraryA("dxgi.dll")};
    ScopedLibrary d3d11{LoadLibraryA("d3d11.dll")};
    ScopedCom<IDXGIFactory1> factory;
    ScopedCom<IDXGIOutput1> primary;
    ScopedCom<ID3D11Device> device;
    ScopedCom<ID3D11DeviceContext> context;
    ScopedCom<IDXGIOutputDuplication> duplication;
    ScopedCom<ID3D11Texture2D> staging;  // the top rows, where the processor can read them
    ScopedCom<IDXGIResource> frame;      // the frame held, until ReleaseFrame
    uint32_t stagingWidth = 0, stagingRows = 0;

    DuplicateFailure Duplicate(DuplicatedOutput* output) override;
    void Release() override;
    ~DxgiDuplication() override { ReleaseDevice(); }
    uint32_t AcquireNextFrame(uint32_t timeoutMs, int64_t* lastPresentTime) override;
    bool CopyRows(uint32_t width, uint32_t rows, std::vector<Rgb>* pixels) override;
    uint32_t ReleaseFrame() override;
    ClockPairing PairClocks() override;
    int64_t NowUs() override { return UnixMicrosecondsNow(); }

    bool MakeStaging(uint32_t width, uint32_t rows);
    DuplicateFailure MakeDevice();
    void ReleaseDevice();
};

// The device and the output are made once and kept while the factory that
// found them is current (a change of adapters or outputs makes it stale):
// after a lost duplication only DuplicateOutput is called again, so that the
// tries every 50 ms cost no new device each.
DuplicateFailure DxgiDuplication::Duplicate(DuplicatedOutput* output)
{
    Release();
    if (factory.Get() == nullptr || !factory->IsCurrent()) {
        const DuplicateFailure failure = MakeDevice();
        if (failure.result != S_OK) {
            ReleaseDevice();
            return failure;
        }
    }
    const HRESULT result = primary->DuplicateOutput(device.Get(), duplication.Out());
    if (result != S_OK)
        return Failed(result, "DuplicateOutput");
    DXGI_OUTDUPL_DESC desc;
    duplication->GetDesc(&desc);
    output->width = desc.ModeDesc.Width;
    output->height = desc.ModeDesc.Height;
    output->format = uint32_t(desc.ModeDesc.Format);
    output->rotation = uint32_t(desc.Rotation);
    return {};
}

DuplicateFailure DxgiDuplication::MakeDevice()
{
    ReleaseDevice();
    if (dxgi.module == nullptr || d3d11.module == nullptr)
        return Failed(HRESULT_FROM_WIN32(GetLastError()), "LoadLibrary of dxgi.dll and d3d11.dll");
    const CreateFactoryFunction createFactory = OptionalExport<CreateFactoryFunction>(dxgi.module, "CreateDXGIFactory1");
    const PFN_D3D11_CREATE_DEVICE createDevice = OptionalExport<PFN_D3D11_CREATE_DEVICE>(d3d11.module, "D3D11CreateDevice");
    if (createFactory == nullptr || createDevice == nullptr)
        return Failed(E_NOTIMPL, "GetProcAddress of CreateDXGIFactory1 and D3D11CreateDevice");
    HRESULT result = createFactory(__uuidof(IDXGIFactory1), reinterpret_cast<void**>(factory.Out()));
    if (result != S_OK)
        return Failed(result, "CreateDXGIFactory1");
    ScopedCom<IDXGIAdapter1> adapter;
    if (!FindPrimaryOutput(factory.Get(), &adapter, &primary))
        return Failed(DXGI_ERROR_NOT_FOUND, "EnumOutputs (no primary output with IDXGIOutput1)");
    result = createDevice(adapter.Get(), D3D_DRIVER_TYPE_UNKNOWN, nullptr, 0, nullptr, 0, D3D11_SDK_VERSION,
                          device.Out(), nullptr, context.Out());
    if (result != S_OK)
        return Failed(result, "D3D11CreateDevice");
    return {};
}

void DxgiDuplication::Release()
{
    frame.Reset();
    staging.Reset();
    stagingWidth = stagingRows = 0;
    duplication.Reset();
}

void DxgiDuplication::ReleaseDevice()
{
    Release();
    context.Reset();
    device.Reset();
    primary.Reset();
    factory.Reset();
}

uint32_t DxgiDuplication::AcquireNextFrame(uint32_t timeoutMs, int64_t* lastPresentTime)
{
    if (duplication.Get() == nullptr)
        return uint32_t(DXGI_ERROR_INVALID_CALL);
    DXGI_OUTDUPL_FRAME_INFO info = {};
    const HRESULT result = duplication->AcquireNextFrame(timeoutMs, &info, frame.Out());
    if (result == S_OK)
        *lastPresentTime = info.LastPresentTime.QuadPart;
    return uint32_t(result);
}

bool DxgiDuplication::MakeStaging(uint32_t width, uint32_t rows)
{
    if (staging.Get() != nullptr && stagingWidth == width && stagingRows == rows)
        return true;
    D3D11_TEXTURE2D_DESC texture = {};
    texture.Width = width;
    texture.Height = rows;
    texture.MipLevels = 1;
    texture.ArraySize = 1;
    texture.Format = DXGI_FORMAT_B8G8R8A8_UNORM;
    texture.SampleDesc.Count = 1;
    texture.Usage = D3D11_USAGE_STAGING;
    texture.CPUAccessFlags = D3D11_CPU_ACCESS_READ;
    if (device->CreateTexture2D(&texture, nullptr, staging.Out()) != S_OK)
        return false;
    stagingWidth = width;
    stagingRows = rows;
    return true;
}

// The held frame's top rows into the staging texture, and from it as colours.
bool DxgiDuplication::CopyRows(uint32_t width, uint32_t rows, std::vector<Rgb>* pixels)
{
    ScopedCom<ID3D11Texture2D> texture;
    if (frame.Get() == nullptr || !MakeStaging(width, rows) ||
        frame->QueryInterface(__uuidof(ID3D11Texture2D), reinterpret_cast<void**>(texture.Out())) != S_OK)
        return false;
    const D3D11_BOX band = {0, 0, 0, width, rows, 1};
    context->CopySubresourceRegion(staging.Get(), 0, 0, 0, 0, texture.Get(), 0, &band);
    D3D11_MAPPED_SUBRESOURCE mapped;
    if (context->Map(staging.Get(), 0, D3D11_MAP_READ, 0, &mapped) != S_OK)
        return false;
    pixels->resize(size_t(width) * rows);
    for (uint32_t y = 0; y < rows; ++y) {
        const uint8_t* row = static_cast<const uint8_t*>(mapped.pData) + size_t(y) * mapped.RowPitch;
        for (uint32_t x = 0; x < width; ++x)  // blue, green, red, unused
            (*pixels)[size_t(y) * width + x] = {row[4 * x + 2], row[4 * x + 1], row[4 * x]};
    }
    context->Unmap(staging.Get(), 0);
    return true;
}

// The frame's resource goes before the frame is given back.
uint32_t DxgiDuplication::ReleaseFrame()
{
    frame.Reset();
    return duplication.Get() != nullptr ? uint32_t(duplication->ReleaseFrame()) : uint32_t(DXGI_ERROR_INVALID_CALL);
}

// The counter read on both sides of the clock, its middle paired with it.
ClockPairing DxgiDuplication::PairClocks()
{
    LARGE_INTEGER frequency, before, after;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&before);
    const int64_t unixUs = UnixMicrosecondsNow();
    QueryPerformanceCounter(&after);
    return {before.QuadPart + (after.QuadPart - before.QuadPart) / 2, frequency.QuadPart, unixUs};
}

}  // namespace

std::unique_ptr<DuplicationSeam> MakeDxgiDuplication()
{
    return std::unique_ptr<DuplicationSeam>(new DxgiDuplication);
}
