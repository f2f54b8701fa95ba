/*
 * Copies the top rows of the primary screen into a vector of colours through DXGI desktop
 * duplication. Opening finds the primary output, makes a device on its adapter, starts the
 * duplication and then reads a first picture, which proves that the whole path works. Each later
 * read acquires a frame, copies its rows through a staging texture and gives the frame back. The
 * caller keeps the pixel vector between reads, as it stays unchanged when nothing new was
 * presented.
 */
#include "cable/win32/desktop_duplication.h"

#include <windows.h>
#include <d3d11.h>
#include <dxgi1_2.h>

#include "support/win32/optional_export.h"
#include "support/win32/scoped_objects.h"

// Released in the reverse of this order: the texture and the duplication
// before the device that made them, the libraries last.
struct DesktopDuplication {
    ScopedLibrary dxgi{LoadLibraryA("dxgi.dll")};
    ScopedLibrary d3d11{LoadLibraryA("d3d11.dll")};
    ScopedCom<ID3D11Device> device;
    ScopedCom<ID3D11DeviceContext> context;
    ScopedCom<IDXGIOutputDuplication> output;
    ScopedCom<ID3D11Texture2D> staging;  // the top rows, where the processor can read them
    uint32_t width = 0, rows = 0;
};

namespace {

typedef HRESULT(WINAPI* CreateFactoryFunction)(REFIID, void**);

enum : uint32_t { FirstPictureMs = 1000 };

bool IsPrimary(IDXGIOutput* output)
{
    DXGI_OUTPUT_DESC desc;
    return output->GetDesc(&desc) == S_OK && desc.AttachedToDesktop && desc.DesktopCoordinates.left == 0 &&
           desc.DesktopCoordinates.top == 0;
}

// The output whose desktop starts at (0, 0) is the primary screen; with it,
// the adapter it belongs to.
bool FindPrimaryOutput(IDXGIFactory1* factory, ScopedCom<IDXGIAdapter1>* adapter, ScopedCom<IDXGIOutput1>* primary)
{
    for (UINT a = 0; factory->EnumAdapters1(a, adapter->Out()) == S_OK; ++a) {
        ScopedCom<IDXGIOutput> output;
        for (UINT o = 0; (*adapter)->EnumOutputs(o, output.Out()) == S_OK; ++o) {
            if (!IsPrimary(output.Get()))
                continue;
            // An output without IDXGIOutput1 leaves the pointer null, and the search goes on.
            output->QueryInterface(__uuidof(IDXGIOutput1), reinterpret_cast<void**>(primary->Out()));
            if (primary->Get() != nullptr)
                return true;
        }
    }
    return false;
}

bool CreateDevice(DesktopDuplication* duplication, IDXGIAdapter1* adapter)
{
    const PFN_D3D11_CREATE_DEVICE createDevice =
        OptionalExport<PFN_D3D11_CREATE_DEVICE>(duplication->d3d11.module, "D3D11CreateDevice");
    // Direct3D requires the driver type UNKNOWN when an adapter is passed; a hardware type would
    // make the call fail.
    return createDevice != nullptr &&
           createDevice(adapter, D3D_DRIVER_TYPE_UNKNOWN, nullptr, 0, nullptr, 0, D3D11_SDK_VERSION,
                        duplication->device.Out(), nullptr, duplication->context.Out()) == S_OK;
}

// Only an unrotated output of 8 bits a channel: there the duplicated image's
// top rows are the top rows the output carries.
bool Duplicate(DesktopDuplication* duplication, IDXGIOutput1* output)
{
    if (output->DuplicateOutput(duplication->device.Get(), duplication->output.Out()) != S_OK)
        return false;
    DXGI_OUTDUPL_DESC desc;
    duplication->output->GetDesc(&desc);
    // A mode with fewer rows than asked for is refused, since the copied band would reach beyond
    // the image.
    if (desc.ModeDesc.Format != DXGI_FORMAT_B8G8R8A8_UNORM || desc.ModeDesc.Height < duplication->rows ||
        (desc.Rotation != DXGI_MODE_ROTATION_IDENTITY && desc.Rotation != DXGI_MODE_ROTATION_UNSPECIFIED))
        return false;
    duplication->width = desc.ModeDesc.Width;

    // The processor cannot map the duplicated image's texture directly here, so a staging texture
    // takes the copy. It has the same format, as a region copy converts nothing, and holds only
    // the band needed.
    D3D11_TEXTURE2D_DESC texture = {};
    texture.Width = duplication->width;
    texture.Height = duplication->rows;
    texture.MipLevels = 1;
    texture.ArraySize = 1;
    texture.Format = desc.ModeDesc.Format;
    texture.SampleDesc.Count = 1;
    texture.Usage = D3D11_USAGE_STAGING;
    texture.CPUAccessFlags = D3D11_CPU_ACCESS_READ;
    return duplication->device->CreateTexture2D(&texture, nullptr, duplication->staging.Out()) == S_OK;
}

bool OpenDuplication(DesktopDuplication* duplication)
{
    const CreateFactoryFunction createFactory =
        OptionalExport<CreateFactoryFunction>(duplication->dxgi.module, "CreateDXGIFactory1");
    ScopedCom<IDXGIFactory1> factory;
    if (createFactory == nullptr ||
        createFactory(__uuidof(IDXGIFactory1), reinterpret_cast<void**>(factory.Out())) != S_OK)
        return false;
    ScopedCom<IDXGIAdapter1> adapter;
    ScopedCom<IDXGIOutput1> output;
    // The order matters: the device must be made on the adapter that owns the output, and the
    // duplication needs that device. The first failure skips the rest.
    return FindPrimaryOutput(factory.Get(), &adapter, &output) && CreateDevice(duplication, adapter.Get()) &&
           Duplicate(duplication, output.Get());
}

// The frame's top rows into the staging texture.
bool CopyToStaging(DesktopDuplication* duplication, IDXGIResource* resource)
{
    ScopedCom<ID3D11Texture2D> frame;
    if (resource->QueryInterface(__uuidof(ID3D11Texture2D), reinterpret_cast<void**>(frame.Out())) != S_OK)
        return false;
    // Left, top, front, then right, bottom, back, the last three exclusive: for 1920 pixels and 8
    // rows, {0, 0, 0, 1920, 8, 1}.
    const D3D11_BOX band = {0, 0, 0, duplication->width, duplication->rows, 1};
    duplication->context->CopySubresourceRegion(duplication->staging.Get(), 0, 0, 0, 0, frame.Get(), 0, &band);
    return true;
}

bool CopyRows(DesktopDuplication* duplication, IDXGIResource* resource, std::vector<Rgb>* pixels)
{
    if (!CopyToStaging(duplication, resource))
        return false;
    D3D11_MAPPED_SUBRESOURCE mapped;
    // The copy is only queued on the graphics processor; mapping without the do-not-wait flag
    // blocks until it is done.
    if (duplication->context->Map(duplication->staging.Get(), 0, D3D11_MAP_READ, 0, &mapped) != S_OK)
        return false;
    pixels->resize(size_t(duplication->width) * duplication->rows);
    for (uint32_t y = 0; y < duplication->rows; ++y) {
        // Steps by RowPitch, because the driver may pad rows beyond 4 bytes a pixel. Taking width
        // times 4 instead would shear the picture.
        const uint8_t* row = static_cast<const uint8_t*>(mapped.pData) + size_t(y) * mapped.RowPitch;
        for (uint32_t x = 0; x < duplication->width; ++x)  // blue, green, red, unused
            (*pixels)[size_t(y) * duplication->width + x] = {row[4 * x + 2], row[4 * x + 1], row[4 * x]};
    }
    // The texture must be unmapped before the next frame can be copied into it.
    duplication->context->Unmap(duplication->staging.Get(), 0);
    return true;
}

}  // namespace

// Sets `width` only on success. On any failure everything opened so far is released and null is
// returned.
DesktopDuplication* OpenDesktopDuplication(uint32_t rows, uint32_t* width, std::vector<Rgb>* pixels)
{
    DesktopDuplication* duplication = new DesktopDuplication();
    // Needed before OpenDuplication, which checks the mode's height against it and sizes the
    // staging texture by it.
    duplication->rows = rows;
    // An empty vector makes the first frame count as a picture even if it carries no present time.
    pixels->clear();
    if (duplication->dxgi.module == nullptr || duplication->d3d11.module == nullptr ||
        !OpenDuplication(duplication) || ReadDuplicatedRows(duplication, FirstPictureMs, pixels) != DuplicatedFrame) {
        CloseDesktopDuplication(duplication);
        return nullptr;
    }
    *width = duplication->width;
    return duplication;
}

void CloseDesktopDuplication(DesktopDuplication* duplication)
{
    delete duplication;
}

// Every acquired frame is released before returning, whether its rows were copied, skipped or
// unreadable; the next acquire would fail while one is held.
DuplicationResult ReadDuplicatedRows(DesktopDuplication* duplication, uint32_t waitMs, std::vector<Rgb>* pixels)
{
    DXGI_OUTDUPL_FRAME_INFO info;
    ScopedCom<IDXGIResource> resource;
    const HRESULT result = duplication->output->AcquireNextFrame(waitMs, &info, resource.Out());
    // No frame was acquired on a timeout or an error, so both leave without ReleaseFrame.
    if (result == DXGI_ERROR_WAIT_TIMEOUT)
        return DuplicatedNoNewFrame;
    if (result != S_OK)
        return DuplicationLost;
    // A frame in which only the mouse pointer moved carries no new picture.
    const bool newPicture = info.LastPresentTime.QuadPart != 0 || pixels->empty();
    // A frame without a new picture is not copied, which spares the wait for the graphics
    // processor and keeps the earlier pixels.
    const bool copied = newPicture && CopyRows(duplication, resource.Get(), pixels);
    resource.Reset();  // before the frame is given back
    duplication->output->ReleaseFrame();
    if (!newPicture)
        return DuplicatedNoNewFrame;
    return copied ? DuplicatedFrame : DuplicationReadFailed;
}
