// The table of open requests: a singly linked list, newest first. A request
// is named by its window and its router conversation identifier.
#include <cstring>

#include "host_transfer.h"

namespace tarn::hostxfr {

HostTransfer::HostTransfer(Router &router, Platform &platform) : router_(router), platform_(platform) {}

HostTransfer::~HostTransfer() { ReleaseAll(); }

HostRequest *HostTransfer::Create(HWND window) {
  auto *r = static_cast<HostRequest *>(platform_.Allocate(sizeof(HostRequest)));
  if (!r) return nullptr;
  r->ConversationBuffer = static_cast<BYTE *>(platform_.Allocate(kConversationBufferSize));
  r->RecordWorkBuffer = static_cast<BYTE *>(platform_.Allocate(kRecordWorkBufferSize));
  if (!r->ConversationBuffer || !r->RecordWorkBuffer) {
    platform_.Release(r->ConversationBuffer);
    platform_.Release(r->RecordWorkBuffer);
    platform_.Release(r);
    return nullptr;
  }
  // Everything else starts zero-filled: not busy, no statement, empty list.
  r->window = window;
  r->endOfData = true;
  r->conversation = kNoConversation;
  r->next = table_;
  table_ = r;
  return r;
}

HostRequest *HostTransfer::Find(HWND window, DWORD conversation) const {
  for (HostRequest *r = table_; r; r = r->next)
    if (r->conversation == conversation && r->window == window) return r;
  return nullptr;
}

void HostTransfer::Remove(HostRequest *request) {
  for (HostRequest **link = &table_; *link; link = &(*link)->next) {
    if (*link == request) {
      *link = request->next;
      Release(request);
      return;
    }
  }
}

void HostTransfer::Release(HostRequest *r) {
  FreeFields(*r);
  platform_.Release(r->ConversationBuffer);
  platform_.Release(r->RecordWorkBuffer);
  platform_.Release(r);
}

void HostTransfer::ReleaseAll() {
  while (table_) {
    HostRequest *r = table_;
    table_ = r->next;
    Release(r);
  }
}

size_t HostTransfer::RequestCount() const {
  size_t n = 0;
  for (HostRequest *r = table_; r; r = r->next) ++n;
  return n;
}

void HostTransfer::FreeFields(HostRequest &r) {
  for (FieldNode *f = r.fieldsHead; f;) {
    FieldNode *next = f->next;
    platform_.Release(f);
    f = next;
  }
  r.fieldsHead = r.fieldsTail = nullptr;
}

// Ends every request of the window in table order, stopping with 8201 at the
// first busy one. The wait hook may run while a request is being closed and
// lead to nested calls that end or create requests, so the walk starts again
// from the head after each request it ends, and the request being closed is
// marked busy.
WORD HostTransfer::EndAll(HWND window, const CallParameters &call) {
  for (;;) {
    HostRequest *r = table_;
    while (r && r->window != window) r = r->next;
    if (!r) return TF_RC_OK;
    if (r->busy) return TF_RC_BUSY;
    // The close may report a host message: it goes to this call's buffer.
    r->call = call;
    r->busy = true;
    EndRequest(*r);
    Remove(r);
  }
}

}  // namespace tarn::hostxfr
