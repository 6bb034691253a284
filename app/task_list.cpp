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
  if (it == tasks_.end()) return false;
  if (iterating_) {
    if (!In(pendingRemoval_, task)) pendingRemoval_.push_back(task);
  } else {
    tasks_.erase(it);
  }
  return true;
}

void TTaskList::Tick(int phase) {
  iterating_ = true;
  for (auto it = tasks_.begin(); it != tasks_.end();) {
    auto next = std::next(it);  // taken first: the task may remove itself
    TTask* task = *it;
    if (!In(pendingRemoval_, task) && !In(pendingDelete_, task) && task->ShouldRun(phase) && !task->DoTask()) {
      // A finished task that removed itself during DoTask was handed back to
      // whoever removed it: detach it after the tick, never delete it here.
      if (!In(pendingRemoval_, task)) {
        tasks_.erase(it);
        Drop(pendingDelete_, task);
        delete task;
      }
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
      if (!In(pendingRemoval_, t)) pendingRemoval_.push_back(t);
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
