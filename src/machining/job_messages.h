#pragma once
// The boxes a machining job shows: a message that many zones or passes of
// one job would repeat is shown once a job.

namespace machining {

// From here until the JobMessages object ends, each message text is shown
// once (jobs do not nest).
class JobMessages {
 public:
  JobMessages();
  ~JobMessages();
  JobMessages(const JobMessages&) = delete;
  JobMessages& operator=(const JobMessages&) = delete;
};

// Whether a box of message `text` is to be shown: always outside a job, the
// first time only within one.
bool tell_once(int text);

}  // namespace machining
