// A chart written to a PNG file, as it is shown and under its caption: drawn
// with GDI into a bitmap and encoded by GDI+.
#include "platform/ui_win32_internal.h"

#include <objidl.h>
#include <gdiplus.h>

using namespace uiwin;

namespace {

// GDI+'s PNG encoder: image/png, {557CF406-1A04-11D3-9A73-0000F81EF32E}.
const CLSID kPngEncoder = {0x557CF406, 0x1A04, 0x11D3, {0x9A, 0x73, 0x00, 0x00, 0xF8, 0x1E, 0xF3, 0x2E}};

}  // namespace

int UI_ChartExportPng(int panel, int control, const char* fileName) {
    if (fileName == nullptr) return -1;
    HBITMAP bitmap = chartBitmap(panel, control);
    if (bitmap == nullptr) return -1;
    int result = -1;
    ULONG_PTR token = 0;
    Gdiplus::GdiplusStartupInput input;
    if (Gdiplus::GdiplusStartup(&token, &input, nullptr) == Gdiplus::Ok) {
        Gdiplus::GpBitmap* image = nullptr;
        if (Gdiplus::DllExports::GdipCreateBitmapFromHBITMAP(bitmap, nullptr, &image) == Gdiplus::Ok) {
            const std::wstring path = fromUtf8(fileName);
            if (Gdiplus::DllExports::GdipSaveImageToFile(image, path.c_str(), &kPngEncoder, nullptr) == Gdiplus::Ok) result = 0;
            Gdiplus::DllExports::GdipDisposeImage(image);
        }
        Gdiplus::GdiplusShutdown(token);
    }
    DeleteObject(bitmap);
    return result;
}
