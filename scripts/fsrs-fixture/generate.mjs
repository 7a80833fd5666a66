// Writes tests/quiz/data/fsrs-histories.txt: random review histories and, after each review, the
// stability, difficulty and interval that the reference implementation gives. Run only to
// regenerate it: scripts/fsrs-fixture/generate.sh.
import { fsrs, createEmptyCard } from 'ts-fsrs';
import { writeFileSync } from 'node:fs';

const histories = Number(process.argv[2] ?? 1200);
const out = process.argv[3] ?? new URL('../../tests/quiz/data/fsrs-histories.txt', import.meta.url).pathname;

// A small generator of our own, so that the same seed writes the same file.
let seed = 20240601;
const random = () => {
    seed = (seed * 1103515245 + 12345) % 2147483648;
    return seed / 2147483648;
};
const pick = (weights) => {
    let x = random() * weights.reduce((a, b) => a + b, 0);
    for (let i = 0; i < weights.length; ++i) {
        if ((x -= weights[i]) < 0) return i;
    }
    return weights.length - 1;
};

// No learning steps and no fuzz: every review goes through the memory model and the interval.
const scheduler = fsrs({ enable_fuzz: false, enable_short_term: true, learning_steps: [], relearning_steps: [],
    request_retention: 0.9 });

const minute = 60, hour = 3600, day = 86400;
const lines = ['# history review-time(unix s) rating stability difficulty interval-days(retention 0.9)'];
for (let h = 0; h < histories; ++h) {
    let time = 1577836800 + Math.floor(random() * 6 * 365 * day); // 2020 to 2025, any time of day
    let card = createEmptyCard(new Date(time * 1000));
    const reviews = 1 + Math.floor(random() * 16);
    for (let i = 0; i < reviews; ++i) {
        if (i > 0) {
            switch (pick([30, 40, 20, 10])) {
            case 0: time += minute + Math.floor(random() * 3 * hour); break; // the same day, mostly
            case 1: time += Math.floor((0.5 + random() * 20) * day); break; // days later
            case 2: time += Math.max(1, card.scheduled_days) * day + Math.floor((random() - 0.5) * 2 * hour); break;
            default: time += Math.floor((30 + random() * 1500) * day); // a long gap
            }
        }
        const rating = 1 + pick([25, 10, 55, 10]);
        const { card: next } = scheduler.next(card, new Date(time * 1000), rating);
        card = next;
        // The interval the model gives (the scheduler's own due also keeps Hard, Good and Easy a day apart).
        const interval = scheduler.model.nextInterval({ stability: card.stability, difficulty: card.difficulty }, 0.9);
        lines.push([h, time, rating, card.stability, card.difficulty, interval].join(' '));
    }
}
writeFileSync(out, lines.join('\n') + '\n');
console.log(`${histories} histories, ${lines.length - 1} reviews: ${out}`);
