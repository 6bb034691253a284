#include "app/task_list.h"

#include <algorithm>

#include "app/task.h"

namespace {
bool In(const std::vector<TTask*>& v, const TTask* t) { return std::find(v.begin(), v.end(), t) != v.end(); }
void Drop(std::vector<TTask*>& v, const TTask* t) { v.erase(std::remove(v.begin(), v.end(), t), v.end()); }
}  // namespace

TTaskList::TTaskList() = default;

TTaskList::~TTaskList() {
  iterating_ = false;
  Clear();
}

void TTaskList::Add(TTask* task) {
  if (task) tasks_.push_back(task);
}

bool TTaskList::Contains(const TTask* task) const {
  return std::find(tasks_.begin(), tasks_.end(), task) != tasks_.end();
}

bool TTaskList::Remove(TTask* task) {
  auto it = std::find(tasks_.begin(), tasks_.end(), task);
  // A task that a Clear during this tick doomed is not handed back: the
  // list deletes it after the tick.
  if (it == tasks_.end() || In(pendingDelete_, task)) return false;
  if (iterating_) {
    if (!In(pendingRemoval_, task)) pendingRemoval_.push_back(task);
  } else {
    tasks_.erase(it);
  }
  return true;
}

void TTaskList::Tick(int phase) {
  iterating_ = true;
  // Nothing is unlinked during the tick except by this loop (removals wait
  // in pendingRemoval_), so the successor is taken after the task ran: a
  // task appended by the last one still runs in this tick.
  for (auto it = tasks_.begin(); it != tasks_.end();) {
    TTask* task = *it;
    bool finished =
        !In(pendingRemoval_, task) && !In(pendingDelete_, task) && task->ShouldRun(phase) && !task->DoTask();
    auto next = std::next(it);
    // A finished task that removed itself during DoTask was handed back to
    // whoever removed it: detach it after the tick, never delete it here.
    if (finished && !In(pendingRemoval_, task)) {
      tasks_.erase(it);
      Drop(pendingDelete_, task);
      delete task;
    }
    it = next;
  }
  iterating_ = false;
  for (TTask* t : pendingRemoval_) {
    auto it = std::find(tasks_.begin(), tasks_.end(), t);
    if (it != tasks_.end()) tasks_.erase(it);
  }
  pendingRemoval_.clear();
  std::vector<TTask*> doomed;
  doomed.swap(pendingDelete_);
  for (TTask* t : doomed) {
    auto it = std::find(tasks_.begin(), tasks_.end(), t);
    if (it != tasks_.end()) tasks_.erase(it);
    delete t;
  }
}

void TTaskList::Clear() {
  if (iterating_) {
    for (TTask* t : tasks_) {
      // Removed earlier in this tick: it belongs to its remover now.
      if (In(pendingRemoval_, t)) continue;
      pendingRemoval_.push_back(t);
      if (!In(pendingDelete_, t)) pendingDelete_.push_back(t);
    }
    return;
  }
  for (TTask* t : tasks_) {
    if (!In(pendingRemoval_, t) && !In(pendingDelete_, t)) delete t;
  }
  for (TTask* t : pendingDelete_) delete t;
  tasks_.clear();
  pendingRemoval_.clear();
  pendingDelete_.clear();
}
