import { frameWith, type Frame } from '../pageLayout';
import LearnerLayout from '../LearnerLayout';

export const learnerFrame: Frame = (page) => <LearnerLayout>{page}</LearnerLayout>;

export const withLearnerLayout = frameWith('learner', learnerFrame);
