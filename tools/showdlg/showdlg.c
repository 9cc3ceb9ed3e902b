/* showdlg: shows one dialog template of a resource module, for looking at
 * layouts without running the program.
 *
 *   showdlg [-m MODULE] [-s ID[-ID][,...]] [-t ID=TEXT]... [-o FILE.bmp] DIALOG
 *
 *   -m MODULE  module holding the template (default TARNXFRR.US)
 *   -s IDS     show and enable these controls first (ranges allowed), e.g.
 *              the tool groups of IDDT_FIELD_CRITERIA: -s 311-316,395-396
 *   -t ID=TEXT put TEXT into control ID (sample figures, labels set at run time)
 *   -o FILE    draw the dialog into a 24-bit .bmp file and end; without it
 *              the dialog stays up until it is closed
 *
 * A stand-in "zYzGauge" class is registered when the module has none, so
 * that templates using the gauge can be shown on their own. */
#include <windows.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static LRESULT CALLBACK StandInGaugeProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_PAINT) {
    PAINTSTRUCT ps;
    RECT r;
    HDC dc = BeginPaint(window, &ps);
    GetClientRect(window, &r);
    FrameRect(dc, &r, (HBRUSH)GetStockObject(BLACK_BRUSH));
    InflateRect(&r, -2, -2);
    r.right = r.left + (r.right - r.left) * 37 / 100;
    FillRect(dc, &r, (HBRUSH)GetStockObject(LTGRAY_BRUSH));
    EndPaint(window, &ps);
    return 0;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

static INT_PTR CALLBACK ShowProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  (void)lParam; /* no message this procedure answers carries one */
  switch (message) {
    case WM_INITDIALOG:
      return TRUE;
    case WM_COMMAND:
      if (LOWORD(wParam) == IDCANCEL || LOWORD(wParam) == IDOK) DestroyWindow(dialog);
      return TRUE;
    case WM_CLOSE:
      DestroyWindow(dialog);
      return TRUE;
    case WM_DESTROY:
      PostQuitMessage(0);
      return TRUE;
  }
  return FALSE;
}

/* Shows and enables every control named in a list such as "311-316,395". */
static int ShowControls(HWND dialog, const char *list) {
  const char *p = list;
  while (*p) {
    char *end;
    long first = strtol(p, &end, 10), last;
    if (end == p) return 0;
    last = first;
    if (*end == '-') {
      p = end + 1;
      last = strtol(p, &end, 10);
      if (end == p) return 0;
    }
    for (long id = first; id <= last; id++) {
      HWND control = GetDlgItem(dialog, (int)id);
      if (control) {
        EnableWindow(control, TRUE);
        ShowWindow(control, SW_SHOW);
      }
    }
    p = *end == ',' ? end + 1 : end;
    if (*end && *end != ',') return 0;
  }
  return 1;
}

static int SaveBitmap(HWND window, const char *path) {
  RECT r;
  GetWindowRect(window, &r);
  int width = r.right - r.left, height = r.bottom - r.top;
  int stride = (width * 3 + 3) & ~3;
  BITMAPINFOHEADER bih = {sizeof bih, width, height, 1, 24, BI_RGB, (DWORD)(stride * height), 0, 0, 0, 0};
  void *bits = NULL;
  HDC screen = GetDC(NULL);
  HDC memory = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateDIBSection(screen, (BITMAPINFO *)&bih, DIB_RGB_COLORS, &bits, NULL, 0);
  ReleaseDC(NULL, screen);
  if (!memory || !bitmap) return 0;
  HGDIOBJ old = SelectObject(memory, bitmap);
  PatBlt(memory, 0, 0, width, height, WHITENESS);
  PrintWindow(window, memory, 0);
  GdiFlush();

  BITMAPFILEHEADER bfh = {0x4D42, (DWORD)(sizeof bfh + sizeof bih + bih.biSizeImage), 0, 0,
                          (DWORD)(sizeof bfh + sizeof bih)};
  FILE *f = fopen(path, "wb");
  int ok = f && fwrite(&bfh, sizeof bfh, 1, f) == 1 && fwrite(&bih, sizeof bih, 1, f) == 1 &&
           fwrite(bits, bih.biSizeImage, 1, f) == 1;
  if (f && fclose(f) != 0) ok = 0;
  SelectObject(memory, old);
  DeleteObject(bitmap);
  DeleteDC(memory);
  return ok;
}

/* Puts the text of an "ID=TEXT" argument into its control. */
static int SetControlText(HWND dialog, const char *assignment) {
  char *end;
  long id = strtol(assignment, &end, 10);
  if (end == assignment || *end != '=') return 0;
  SetDlgItemTextA(dialog, (int)id, end + 1);
  return 1;
}

static int Usage(void) {
  fputs("usage: showdlg [-m MODULE] [-s ID[-ID][,...]] [-t ID=TEXT]... [-o FILE.bmp] DIALOG\n", stderr);
  return 2;
}

int main(int argc, char **argv) {
  const char *module_name = "TARNXFRR.US", *show = NULL, *output = NULL, *name = NULL;
  const char *texts[64];
  int text_count = 0;
  for (int i = 1; i < argc; i++) {
    if (!strcmp(argv[i], "-m") && i + 1 < argc)
      module_name = argv[++i];
    else if (!strcmp(argv[i], "-s") && i + 1 < argc)
      show = argv[++i];
    else if (!strcmp(argv[i], "-t") && i + 1 < argc && text_count < 64)
      texts[text_count++] = argv[++i];
    else if (!strcmp(argv[i], "-o") && i + 1 < argc)
      output = argv[++i];
    else if (argv[i][0] == '-' || name)
      return Usage();
    else
      name = argv[i];
  }
  if (!name) return Usage();

  HMODULE module = LoadLibraryExA(module_name, NULL, LOAD_LIBRARY_AS_DATAFILE);
  if (!module) {
    fprintf(stderr, "showdlg: cannot load %s (error %lu)\n", module_name, GetLastError());
    return 1;
  }
  WNDCLASSA wc;
  if (!GetClassInfoA(NULL, "zYzGauge", &wc)) {
    memset(&wc, 0, sizeof wc);
    wc.style = CS_GLOBALCLASS; /* found whatever module the template comes from */
    wc.lpfnWndProc = StandInGaugeProc;
    wc.hInstance = GetModuleHandleA(NULL);
    wc.hCursor = LoadCursor(NULL, IDC_ARROW);
    wc.hbrBackground = (HBRUSH)(COLOR_WINDOW + 1);
    wc.lpszClassName = "zYzGauge";
    RegisterClassA(&wc);
  }
  HWND dialog = CreateDialogParamA(module, name, NULL, ShowProc, 0);
  if (!dialog) {
    fprintf(stderr, "showdlg: cannot create %s from %s (error %lu)\n", name, module_name, GetLastError());
    return 1;
  }
  if (show && !ShowControls(dialog, show)) return Usage();
  for (int i = 0; i < text_count; i++)
    if (!SetControlText(dialog, texts[i])) return Usage();
  ShowWindow(dialog, SW_SHOW);
  UpdateWindow(dialog);

  if (output) {
    int ok = SaveBitmap(dialog, output);
    DestroyWindow(dialog);
    if (!ok) {
      fprintf(stderr, "showdlg: cannot write %s\n", output);
      return 1;
    }
    return 0;
  }
  MSG msg;
  while (GetMessageA(&msg, NULL, 0, 0) > 0) {
    if (!IsDialogMessageA(dialog, &msg)) {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
  }
  return 0;
}
