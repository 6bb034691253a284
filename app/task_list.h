#pragma once
// An ordered list of owned tasks. Tasks may add and remove tasks (themselves
// included) while the list is being ticked.
#include <list>
#include <memory>
#include <vector>

class TTask;

class TTaskList {
 public:
  TTaskList();
  ~TTaskList();
  TTaskList(const TTaskList&) = delete;
  TTaskList& operator=(const TTaskList&) = delete;

  void Add(TTask* task);  // takes ownership
  // Detaches without deleting; during a tick the detach happens afterwards.
  // False when the task is not listed or a Clear during this tick doomed it.
  bool Remove(TTask* task);
  void Tick(int phase);
  void Clear();
  bool Contains(const TTask* task) const;
  size_t Size() const { return tasks_.size(); }
  bool Iterating() const { return iterating_; }

 private:
  std::list<TTask*> tasks_;
  bool iterating_ = false;
  std::vector<TTask*> pendingRemoval_;
  std::vector<TTask*> pendingDelete_;
};
