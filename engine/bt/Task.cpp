/*
 * Implements the life cycle of behaviour tree tasks, the reading of their JSON settings, and the
 * built-in composites, decorators and simple actions. A parent's OnUpdate ticks its children,
 * whose statuses flow back up and decide what it returns. Task::Tick wraps OnUpdate with OnStart
 * and OnEnd, while Abort ends a running task early, so each start is matched by one end.
 * Composites that keep their place between ticks hold it in members, so their order of updates
 * matters.
 */
#include "engine/bt/Task.h"

#include <algorithm>

#include "engine/core/World.h"

namespace engine::bt {

const char* TaskStatusName(TaskStatus status) {
    switch (status) {
        case TaskStatus::Failure: return "Failure";
        case TaskStatus::Success: return "Success";
        case TaskStatus::Running: return "Running";
        default: return "Inactive";
    }
}

// Every number becomes a float, even 3, and an array must hold exactly three numbers to become a
// vector. Anything else, null included, gives the empty value, which callers treat as an unknown
// kind.
Value ValueFromJson(const Json& j) {
    if (j.is_boolean()) return j.get<bool>();
    if (j.is_number()) return j.get<float>();
    if (j.is_string()) return j.get<std::string>();
    if (j.is_array() && j.size() == 3 && j[0].is_number() && j[1].is_number() && j[2].is_number())
        return Vector3{j[0].get<float>(), j[1].get<float>(), j[2].get<float>()};
    return Value{};
}

const Json* TaskConfig::Find(const char* key) {
    // The key is noted even when the node lacks it, so known_ covers each key that was asked for.
    known_.emplace_back(key);
    auto it = node_.find(key);
    return it == node_.end() ? nullptr : &*it;
}

void TaskConfig::Input(const char* key, SharedInput& input, Value fallback) {
    const Json* j = Find(key);
    if (!j) {
        // Without a key or a fallback the input keeps the default its member was built with.
        if (!std::holds_alternative<std::monostate>(fallback)) input.SetLiteral(std::move(fallback));
        return;
    }
    if (j->is_string()) {
        const std::string text = j->get<std::string>();
        // "$Speed" binds to the variable Speed, while a string without the dollar sign is an
        // ordinary literal.
        if (!text.empty() && text[0] == '$') {
            input.BindTo(text.substr(1));
            return;
        }
    }
    Value v = ValueFromJson(*j);
    if (std::holds_alternative<std::monostate>(v))
        problems_.push_back(std::string("input '") + key + "' has a value of no known kind");
    // A literal keeps the kind of the default, so "count": 3 reads as an int where one is expected.
    if (std::holds_alternative<int>(input.Literal()) && std::holds_alternative<float>(v))
        v = static_cast<int>(std::get<float>(v));
    input.SetLiteral(std::move(v));
}

void TaskConfig::Bool(const char* key, bool& value) {
    if (const Json* j = Find(key)) {
        if (j->is_boolean()) value = j->get<bool>();
        else problems_.push_back(std::string("'") + key + "' must be true or false");
    }
}

void TaskConfig::Float(const char* key, float& value) {
    if (const Json* j = Find(key)) {
        if (j->is_number()) value = j->get<float>();
        else problems_.push_back(std::string("'") + key + "' must be a number");
    }
}

void TaskConfig::Int(const char* key, int& value) {
    if (const Json* j = Find(key)) {
        // Stricter than Input: 3.0 is refused here, whereas an int input given 3.7 takes it as 3.
        if (j->is_number_integer()) value = j->get<int>();
        else problems_.push_back(std::string("'") + key + "' must be a whole number");
    }
}

void TaskConfig::String(const char* key, std::string& value) {
    if (const Json* j = Find(key)) {
        if (j->is_string()) value = j->get<std::string>();
        else problems_.push_back(std::string("'") + key + "' must be a string");
    }
}

// ---- Task ----

void Task::Attach(TreeContext& context) {
    context_ = &context;
}

Log& Task::Logger() const {
    return context_->world->Logger();
}

// A task that finishes at once goes through OnStart, OnUpdate and OnEnd in a single tick. running_
// changes before each hook is called, so an Abort made from within OnEnd returns at once and
// cannot end the task twice.
TaskStatus Task::Tick() {
    if (!running_) {
        running_ = true;
        OnStart();
    }
    TaskStatus status = OnUpdate();
    last_ = status;
    if (status != TaskStatus::Running) {
        running_ = false;
        OnEnd();
    }
    return status;
}

// Does nothing to a task that is not running, so parents can call it on all their children without
// checking.
void Task::Abort() {
    if (!running_) return;
    running_ = false;
    last_ = TaskStatus::Inactive;
    OnEnd();
}

// A parent counts as a condition when it has children and all of them are conditions; this lets a
// reactive Sequence check a whole group again.
bool ParentTask::IsConditional() const {
    if (children_.empty()) return false;
    for (const auto& c : children_)
        if (!c->IsConditional()) return false;
    return true;
}

// Runs after success and failure as well as abort, so no child keeps running once its parent has
// ended.
void ParentTask::OnEnd() {
    for (auto& c : children_) c->Abort();
}

// ---- composites ----

TaskStatus Sequence::OnUpdate() {
    // Reactive: the conditions before the running child guard it every tick.
    std::size_t first = reactive_ ? 0 : current_;
    for (std::size_t i = first; i < children_.size(); ++i) {
        Task& child = *children_[i];
        if (reactive_ && i < current_ && !child.IsConditional()) continue;  // done actions stay done
        TaskStatus s = child.Tick();
        if (s == TaskStatus::Running) {
            current_ = i;
            return s;
        }
        if (s == TaskStatus::Failure) {
            current_ = 0;
            return s;
        }
        // Checking an earlier condition again must not move current_ back. With current_ at 2, a
        // success of child 0 would otherwise set it to 1 and run a finished action at 1 once more.
        if (i >= current_) current_ = i + 1;
    }
    current_ = 0;
    return TaskStatus::Success;
}

TaskStatus Selector::OnUpdate() {
    // A reactive selector asks its children from the top on every tick, so an earlier one can take
    // over; otherwise it resumes at the child that was running.
    std::size_t first = reactive_ ? 0 : current_;
    for (std::size_t i = first; i < children_.size(); ++i) {
        Task& child = *children_[i];
        TaskStatus s = child.Tick();
        if (s == TaskStatus::Failure) continue;
        // A higher child took over: the lower one that was running is interrupted.
        for (std::size_t j = i + 1; j < children_.size(); ++j) children_[j]->Abort();
        current_ = i;
        if (s == TaskStatus::Success) current_ = 0;
        return s;
    }
    current_ = 0;
    return TaskStatus::Failure;
}

// Gives each run a fresh slot per child, which OnUpdate indexes directly.
void Parallel::OnStart() {
    done_.assign(children_.size(), TaskStatus::Inactive);
}

TaskStatus Parallel::OnUpdate() {
    bool allDone = true;
    for (std::size_t i = 0; i < children_.size(); ++i) {
        // A child that succeeded is not ticked again, as that would start it anew while the others
        // are still working.
        if (done_[i] == TaskStatus::Success) continue;
        TaskStatus s = children_[i]->Tick();
        if (s == TaskStatus::Failure) return TaskStatus::Failure;  // OnEnd aborts the rest
        done_[i] = s;
        if (s == TaskStatus::Success && successOnOne_) return TaskStatus::Success;
        if (s != TaskStatus::Success) allDone = false;
    }
    return allDone ? TaskStatus::Success : TaskStatus::Running;
}

TaskStatus Inverter::OnUpdate() {
    if (children_.empty()) return TaskStatus::Failure;
    TaskStatus s = children_[0]->Tick();
    if (s == TaskStatus::Success) return TaskStatus::Failure;
    if (s == TaskStatus::Failure) return TaskStatus::Success;
    // Running passes through unchanged, since there is no result to invert yet.
    return s;
}

void Repeater::Configure(TaskConfig& config) {
    config.Input("count", count_);
    config.Bool("repeatForever", repeatForever_);
    config.Bool("endOnFailure", endOnFailure_);
}

TaskStatus Repeater::OnUpdate() {
    if (children_.empty()) return TaskStatus::Failure;
    TaskStatus s = children_[0]->Tick();
    if (s == TaskStatus::Running) return s;
    if (s == TaskStatus::Failure && endOnFailure_) return TaskStatus::Failure;
    // A failed pass counts like a successful one unless endOnFailure_ is set. Counting from 0 with
    // a count of 3, the first two passes return Running and the third Success; a count of 0 still
    // runs the child once.
    ++done_;
    // One pass per tick, so a child that finishes at once cannot spin the tree for ever.
    if (repeatForever_ || done_ < count_.Int(Vars())) return TaskStatus::Running;
    return TaskStatus::Success;
}

void Wait::Configure(TaskConfig& config) {
    config.Input("waitTime", waitTime_);
    config.Input("randomWait", randomWait_);
    config.Input("randomWaitMin", randomWaitMin_);
    config.Input("randomWaitMax", randomWaitMax_);
}

// The end time is fixed here, so later changes to the inputs do not affect a wait in progress. A
// negative duration becomes 0 and finishes in the same tick.
void Wait::OnStart() {
    float seconds = waitTime_.Float(Vars());
    if (randomWait_.Bool(Vars()))
        seconds = GetWorld().Random().Range(randomWaitMin_.Float(Vars()), randomWaitMax_.Float(Vars()));
    endTime_ = GetWorld().Time().Time() + std::max(0.f, seconds);
}

TaskStatus Wait::OnUpdate() {
    return GetWorld().Time().Time() >= endTime_ ? TaskStatus::Success : TaskStatus::Running;
}

void SetVariable::Configure(TaskConfig& config) {
    config.Input("variable", target_);
    config.Input("value", value_);
    if (!target_.IsBound()) config.Problem("'variable' must name a shared variable (\"$Name\")");
}

TaskStatus SetVariable::OnUpdate() {
    // The value is copied before the target is written, so both inputs may name the same variable.
    // A source variable that does not exist empties the target.
    target_.Set(Vars(), value_.Get(Vars()));
    return TaskStatus::Success;
}

void CompareBool::Configure(TaskConfig& config) {
    config.Input("variable", variable_);
    config.Input("value", expected_);
}

TaskStatus CompareBool::OnUpdate() {
    // Both sides are converted first, so a number 2 matches true and a missing variable matches
    // false.
    return variable_.Bool(Vars()) == expected_.Bool(Vars()) ? TaskStatus::Success : TaskStatus::Failure;
}

}  // namespace engine::bt
