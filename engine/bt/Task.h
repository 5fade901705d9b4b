// The tasks a behaviour tree is made of: the base every leaf derives from (actions that do
// something, conditionals that answer a question at once), the parent tasks that order their
// children, and how a task names the inputs it reads from the tree's JSON.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/bt/SharedVariables.h"
#include "engine/core/Json.h"

namespace engine {
class GameObject;
class World;
class Log;
}  // namespace engine

namespace engine::bt {

enum class TaskStatus { Inactive, Failure, Success, Running };
const char* TaskStatusName(TaskStatus status);

// What every task of one tree shares: the object the tree runs on and its variables.
struct TreeContext {
    GameObject* owner = nullptr;
    World* world = nullptr;
    SharedVariables variables;
};

// Reads a task's inputs from its JSON node. A number, bool, string or [x, y, z] is a literal;
// "$Name" binds the input to the shared variable Name. Keys a task never asks for are reported
// when the tree is built, so a misspelt input does not silently keep its default.
class TaskConfig {
public:
    TaskConfig(const Json& node, std::vector<std::string>& problems) : node_(node), problems_(problems) {}
    void Input(const char* key, SharedInput& input, Value fallback = {});
    void Bool(const char* key, bool& value);
    void Float(const char* key, float& value);
    void Int(const char* key, int& value);
    void String(const char* key, std::string& value);
    const Json& Node() const { return node_; }
    const std::vector<std::string>& Known() const { return known_; }
    void Problem(std::string text) { problems_.push_back(std::move(text)); }

private:
    const Json* Find(const char* key);
    const Json& node_;
    std::vector<std::string>& problems_;
    std::vector<std::string> known_;
};

// A JSON value as a shared value: numbers are floats, [x, y, z] a vector.
Value ValueFromJson(const Json& j);

class Task {
public:
    virtual ~Task() = default;

    // Declares and reads the task's inputs; called once when the tree is built.
    virtual void Configure(TaskConfig& config) {}
    // Once, when the tree first runs on its object.
    virtual void OnAwake() {}
    virtual void OnStart() {}
    virtual TaskStatus OnUpdate() = 0;
    // After the task finished (success or failure) or was interrupted.
    virtual void OnEnd() {}
    // The tree is reset to its authored state.
    virtual void OnReset() {}
    virtual bool IsConditional() const { return false; }

    // Starts the task when it is not running, updates it, and ends it when it finishes.
    TaskStatus Tick();
    // Interrupts a running task (its OnEnd runs); a task that is not running is left alone.
    void Abort();
    bool IsRunning() const { return running_; }
    TaskStatus LastStatus() const { return last_; }

    void Attach(TreeContext& context);
    const std::string& Name() const { return name_; }
    void SetName(std::string name) { name_ = std::move(name); }
    virtual void ForEachChild(const std::function<void(Task&)>& fn) {}

protected:
    GameObject& Owner() const { return *context_->owner; }
    World& GetWorld() const { return *context_->world; }
    SharedVariables& Vars() const { return context_->variables; }
    Log& Logger() const;

private:
    TreeContext* context_ = nullptr;
    std::string name_;
    bool running_ = false;
    TaskStatus last_ = TaskStatus::Inactive;
};

class Action : public Task {};

class Conditional : public Task {
public:
    bool IsConditional() const override { return true; }
};

// A task with children, run in order.
class ParentTask : public Task {
public:
    void Add(std::unique_ptr<Task> child) { children_.push_back(std::move(child)); }
    std::size_t ChildCount() const { return children_.size(); }
    Task& Child(std::size_t i) { return *children_[i]; }
    void ForEachChild(const std::function<void(Task&)>& fn) override {
        for (auto& c : children_) fn(*c);
    }
    // The most children this kind takes (decorators take one).
    virtual std::size_t MaxChildren() const { return static_cast<std::size_t>(-1); }
    // A parent of conditions only answers at once too, so a reactive parent above re-checks it.
    bool IsConditional() const override;
    void OnEnd() override;

protected:
    std::vector<std::unique_ptr<Task>> children_;
};

// Runs its children in order until one fails (failure) or all succeed (success). Reactive: the
// children before the running one are evaluated again every tick and a failure among them
// interrupts the running child, so a condition guards what follows it for as long as it runs.
class Sequence : public ParentTask {
public:
    void Configure(TaskConfig& config) override { config.Bool("reactive", reactive_); }
    void OnStart() override { current_ = 0; }
    TaskStatus OnUpdate() override;

private:
    bool reactive_ = false;
    std::size_t current_ = 0;
};

// Runs its children in order until one succeeds (success) or all fail (failure). Reactive: every
// tick it starts again from the first child, and a higher child that no longer fails
// interrupts the lower one that was running, so the first child has the highest priority.
class Selector : public ParentTask {
public:
    void Configure(TaskConfig& config) override { config.Bool("reactive", reactive_); }
    void OnStart() override { current_ = 0; }
    TaskStatus OnUpdate() override;

private:
    bool reactive_ = false;
    std::size_t current_ = 0;
};

// Runs every child each tick: fails as soon as one fails (interrupting the others), succeeds once
// all have succeeded, or with `successOnOne` as soon as one has (a race: a wait beside a
// movement makes a time limit).
class Parallel : public ParentTask {
public:
    void Configure(TaskConfig& config) override { config.Bool("successOnOne", successOnOne_); }
    void OnStart() override;
    TaskStatus OnUpdate() override;

private:
    std::vector<TaskStatus> done_;
    bool successOnOne_ = false;
};

// One child, with its success and failure swapped; running stays running.
class Inverter : public ParentTask {
public:
    std::size_t MaxChildren() const override { return 1; }
    TaskStatus OnUpdate() override;
};

// Runs its child `count` times (or for ever), stopping at a failure when `endOnFailure`.
class Repeater : public ParentTask {
public:
    std::size_t MaxChildren() const override { return 1; }
    void Configure(TaskConfig& config) override;
    void OnStart() override { done_ = 0; }
    TaskStatus OnUpdate() override;

private:
    SharedInput count_{Value(1)};
    bool repeatForever_ = false;
    bool endOnFailure_ = false;
    int done_ = 0;
};

// Running for `waitTime` seconds of game time (or a random time between the two bounds), then
// success.
class Wait : public Action {
public:
    void Configure(TaskConfig& config) override;
    void OnStart() override;
    TaskStatus OnUpdate() override;

private:
    SharedInput waitTime_{Value(1.f)};
    SharedInput randomWait_{Value(false)};
    SharedInput randomWaitMin_{Value(1.f)};
    SharedInput randomWaitMax_{Value(1.f)};
    double endTime_ = 0.0;
};

// Sets a shared variable from another input (a literal or a variable); success.
class SetVariable : public Action {
public:
    void Configure(TaskConfig& config) override;
    TaskStatus OnUpdate() override;

private:
    SharedInput target_;
    SharedInput value_;
};

// Success when a shared bool input is true.
class CompareBool : public Conditional {
public:
    void Configure(TaskConfig& config) override;
    TaskStatus OnUpdate() override;

private:
    SharedInput variable_;
    SharedInput expected_{Value(true)};
};

}  // namespace engine::bt
