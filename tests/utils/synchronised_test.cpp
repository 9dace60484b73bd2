// Tests of Synchronised: initial values, atomic access, use of the lock and its mutex from two threads.
#include "utils/synchronised.hpp"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

TEST(Synchronised, InitialValues)
{
    Synchronised<int> zero;
    EXPECT_EQ(zero.getAtomic(), 0);
    Synchronised<std::string> text(std::string("news"));
    EXPECT_EQ(text.getAtomic(), "news");
    text.setAtomic("addons");
    EXPECT_EQ(text.getAtomic(), "addons");

    text.lock();
    text.getData() += ".xml";
    text.unlock();
    EXPECT_EQ(text.getAtomic(), "addons.xml");
}

TEST(Synchronised, ConcurrentReadersNeverSeeTornValues)
{
    // A value far larger than a machine word: without the lock a reader would catch a half-written
    // array. Every write fills the array with one number, so a mixture is easy to see.
    using Block = std::array<int, 256>;
    Synchronised<Block> shared(Block{});
    const int writes = 20000;
    std::atomic<bool> done{false};
    std::atomic<int> torn{0};
    std::atomic<int> reads{0};

    std::thread reader(
        [&]
        {
            int last = 0;
            while (!done.load())
            {
                const Block b = shared.getAtomic();
                for (int v : b)
                    if (v != b[0])
                    {
                        torn++;
                        break;
                    }
                if (b[0] < last) // values only grow
                    torn++;
                last = b[0];
                reads++;
            }
        });
    int last_written = 0;
    std::thread writer(
        [&]
        {
            Block b;
            // Keep writing until the reader has had plenty of chances to overlap with a write.
            for (int i = 1; i <= writes || reads.load() < 2000; i++)
            {
                last_written = i;
                b.fill(i);
                if (i % 2)
                    shared.setAtomic(b);
                else
                {
                    shared.lock();
                    shared.getData() = b;
                    shared.unlock();
                }
            }
        });
    writer.join();
    done = true;
    reader.join();

    EXPECT_EQ(torn.load(), 0);
    EXPECT_GE(reads.load(), 2000);
    EXPECT_EQ(shared.getAtomic()[255], last_written);
}

TEST(Synchronised, MutexServesConditionVariableWaits)
{
    // The download thread sleeps on a condition variable with the queue's mutex; a request pushed
    // under the lock and signalled wakes it.
    Synchronised<std::vector<int>> queue;
    pthread_cond_t cond;
    pthread_cond_init(&cond, nullptr);
    int received = -1;

    std::thread consumer(
        [&]
        {
            queue.lock();
            while (queue.getData().empty())
                pthread_cond_wait(&cond, queue.getMutex());
            received = queue.getData().back();
            queue.getData().pop_back();
            queue.unlock();
        });

    queue.lock();
    queue.getData().push_back(42);
    pthread_cond_signal(&cond);
    queue.unlock();
    consumer.join();
    pthread_cond_destroy(&cond);

    EXPECT_EQ(received, 42);
    EXPECT_TRUE(queue.getAtomic().empty());
}
