// The destination dialog's page imaging and PDF assembly.
#include "pdf/pellacor_dlg.h"

BOOL CPellacorDlg::ImagePage(const std::wstring&, const PipePacket&) { return FALSE; }

BOOL CPellacorDlg::FinishDocument() { return FALSE; }
